// Turns the GLSL stages of shaders/ into one C++ source holding the shader library: each stage's text with its
// includes already inlined, its stage and its name (the file name without its extension), so that the program
// finds its shader functions by name at run time without any file beside it.
//
// Usage: fernlow_embed_shaders OUTPUT.cpp SHADER...
// Stages end in .vert, .frag or .comp; .glsl files are includes, embedded too so that tests can build programs
// against the same declarations.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Failure {
    std::string message;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path.string()};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted name of an include line, or nothing when the line is not one.
std::string includedName(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 8, "#include") != 0) return {};
    std::size_t open = line.find('"', at + 8);
    std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) throw Failure{"malformed include: " + line};
    return line.substr(open + 1, close - open - 1);
}

// Inlines every include once, marking each piece with a #line directive whose source number indexes `names`, so
// that a compiler message points at the right file and line.
void expand(const fs::path& file, const fs::path& folder, std::vector<std::string>& names,
            std::set<std::string>& included, std::vector<std::string>& stack, std::string& out) {
    const std::string name = file.filename().string();
    if (std::find(stack.begin(), stack.end(), name) != stack.end()) throw Failure{"include cycle at " + name};
    const bool isInclude = !stack.empty();
    stack.push_back(name);
    const int source = static_cast<int>(names.size());
    names.push_back(name);
    if (isInclude) out += "#line 1 " + std::to_string(source) + "\n";

    std::istringstream lines(readFile(file));
    std::string line;
    int number = 0;
    bool versionSeen = false;
    while (std::getline(lines, line)) {
        ++number;
        std::string include = includedName(line);
        if (!include.empty()) {
            if (!included.count(include)) {
                included.insert(include);
                expand(folder / include, folder, names, included, stack, out);
            }
            out += "#line " + std::to_string(number + 1) + " " + std::to_string(source) + "\n";
            continue;
        }
        out += line;
        out += '\n';
        // The version line must come first, so a stage's own numbering starts after it.
        if (!versionSeen && line.rfind("#version", 0) == 0) {
            versionSeen = true;
            out += "#line " + std::to_string(number + 1) + " " + std::to_string(source) + "\n";
        }
    }
    stack.pop_back();
}

std::string stageOf(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".vert") return "vertex";
    if (ext == ".frag") return "fragment";
    if (ext == ".comp") return "compute";
    if (ext == ".glsl") return "include";
    throw Failure{"unknown shader kind: " + file.string()};
}

// A raw string delimiter that the text cannot end early.
std::string delimiterFor(const std::string& text) {
    std::string delimiter = "glsl";
    while (text.find(")" + delimiter + "\"") != std::string::npos) delimiter += "_";
    return delimiter;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fernlow_embed_shaders OUTPUT.cpp SHADER...\n";
        return 2;
    }
    try {
        std::vector<fs::path> files(argv + 2, argv + argc);
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

        std::map<std::string, fs::path> seen;
        std::ostringstream table;
        for (const fs::path& file : files) {
            const std::string stage = stageOf(file);
            const std::string name = file.stem().string();
            if (auto [at, fresh] = seen.emplace(name, file); !fresh) {
                throw Failure{"two shader files share the name " + name + ": " + at->second.string() + " and " +
                              file.string()};
            }
            std::string text;
            std::vector<std::string> names;
            if (stage == "include") {
                text = readFile(file);
                names.push_back(file.filename().string());
            } else {
                std::set<std::string> included;
                std::vector<std::string> stack;
                expand(file, file.parent_path(), names, included, stack, text);
            }
            std::string sources;
            for (std::size_t i = 0; i < names.size(); ++i) sources += (i ? "," : "") + names[i];
            const std::string delimiter = delimiterFor(text);
            table << "    {\"" << name << "\", ShaderStage::" << stage << ", \"" << sources << "\",\n     R\""
                  << delimiter << "(" << text << ")" << delimiter << "\"},\n";
        }

        std::ostringstream out;
        out << "// Generated by fernlow_embed_shaders from shaders/. Do not edit.\n"
            << "#include \"Render/Gpu/ShaderSource.h\"\n\n"
            << "namespace fernlow::render {\n\n"
            << "namespace {\n"
            << "const ShaderSource sources[] = {\n"
            << table.str() << "};\n"
            << "} // namespace\n\n"
            << "std::span<const ShaderSource> embeddedShaderSources() { return sources; }\n\n"
            << "} // namespace fernlow::render\n";

        const fs::path output = argv[1];
        const std::string fresh = out.str();
        // Rewriting an unchanged table would rebuild the render layer for nothing.
        std::error_code error;
        if (fs::exists(output, error) && readFile(output) == fresh) return 0;
        fs::create_directories(output.parent_path(), error);
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << fresh;
        if (!file) throw Failure{"cannot write " + output.string()};
    } catch (const Failure& failure) {
        std::cerr << "fernlow_embed_shaders: " << failure.message << "\n";
        return 1;
    } catch (const std::exception& failure) {
        std::cerr << "fernlow_embed_shaders: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
