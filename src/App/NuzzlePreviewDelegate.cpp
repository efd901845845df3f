/*
 * Opens one placeholder window at launch and quits the application from that window's onClosed
 * handler.
 */
#include "App/NuzzlePreviewDelegate.h"

#include "Scene/Base/Text.h"

#include <QApplication>

namespace fernlow::app {

using scene::L;

NuzzlePreviewDelegate::NuzzlePreviewDelegate() = default;

NuzzlePreviewDelegate::~NuzzlePreviewDelegate() {
    // With the handler cleared first, destroying the window cannot call quit() through it. The
    // pointer is null if the launch method never ran.
    if (window_) window_->onClosed = nullptr;
}

void NuzzlePreviewDelegate::applicationDidFinishLaunching() {
    window_ = std::make_unique<PlaceholderWindow>(L("蹭蹭预览", "Nuzzle Preview"),
                                                  L("蹭蹭预览还没有做好。", "The nuzzle preview is not built yet."));
    window_->setObjectName("nuzzle-preview");
    window_->addButton(L("关闭", "Close"), [this] { window_->close(); });
    window_->onClosed = [] { QCoreApplication::quit(); };
    window_->show();
}

} // namespace fernlow::app
