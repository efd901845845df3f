#include "App/Shell/LaunchOptions.h"

#include <algorithm>
#include <cctype>

namespace fernlow::app {

namespace {

LaunchOptions& processOptions() {
    static LaunchOptions options;
    return options;
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

} // namespace

bool LaunchOptions::isUrl(std::string_view argument) {
    std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(argument.front()))) return false;
    return std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeCharacter);
}

LaunchOptions LaunchOptions::parse(std::span<const std::string> arguments) {
    LaunchOptions options;
    options.arguments.assign(arguments.begin(), arguments.end());
    for (const std::string& argument : arguments) {
        if (argument == noWelcomeFlag) options.noWelcome = true;
        else if (argument == openWindowFlag) options.openWindow = true;
        else if (argument == previewOnlyFlag) options.previewOnly = true;
        else if (argument == nuzzlePreviewFlag) options.nuzzlePreview = true;
        else if (argument == panelTestFlag) options.panelTest = true;
        else if (argument == loginItemFlag) options.loginItem = true;
        else if (argument.starts_with(renderPathFlag)) options.renderPath = argument.substr(renderPathFlag.size());
        else if (argument == forceX11Flag) options.forceX11 = true;
        else if (isUrl(argument)) options.urls.push_back(argument);
    }
    return options;
}

LaunchOptions LaunchOptions::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parse(arguments);
}

bool LaunchOptions::contains(std::string_view argument) const {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

const LaunchOptions& LaunchOptions::process() { return processOptions(); }

void LaunchOptions::setProcess(LaunchOptions options) { processOptions() = std::move(options); }

} // namespace fernlow::app
