#pragma once

#include "App/Widgets/PanelSymbol.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace fernlow::app {

class MeadowPortrait;

// The card of a user alone in the meadow: the user's sheep in a small landscape of the selected scene with a
// "Dress my sheep" button, the title "My meadow" with the activity chip, one of three tips to page through, and a
// row with the panel's sharing controls.
class QuielMeadow final : public QWidget {
public:
    struct Tip {
        PanelSymbol::Name icon;
        std::string title;
        std::string text;
    };

    // `stats` and `sharing` are the contents of the title row's end and of the bottom row; the card takes them.
    QuielMeadow(scene::SheepLook look, scene::Theme theme, double width, std::function<void()> dress, QWidget* stats,
                QWidget* sharing, bool reduceMotion = false, int page = 0, QWidget* parent = nullptr);

    // Told of every change of the tip shown, so that the owner keeps it over a rebuild.
    std::function<void(int)> pageChanged = [](int) {};

    int page() const { return page_; }
    // Moves the tip by a step, wrapping around both ways.
    void step(int by);
    static Tip hint(int page, const scene::Theme& theme);
    // The tint of a theme under a light or dark appearance.
    static QColor tint(const scene::Theme& theme, bool dark);
    // The dress button's width at a card width.
    static double dressWidth(double width);
    // The spacing between the dress button and the text column at a card width; the layout is a column below 520.
    static int spacing(double width);

    QAbstractButton& dressButton() const { return *dress_; }
    MeadowPortrait& portrait() const { return *portrait_; }
    QLabel& tipTitle() const { return *tipTitle_; }
    QLabel& tipText() const { return *tipText_; }
    QAbstractButton& previousTip() const { return *previous_; }
    QAbstractButton& nextTip() const { return *next_; }
    bool stacked() const { return width_ < 520; }

private:
    void showTip();
    bool dark() const;

    scene::SheepLook look_;
    scene::Theme theme_;
    double width_;
    bool reduceMotion_;
    int page_;
    QAbstractButton* dress_;
    MeadowPortrait* portrait_;
    QLabel* tipIcon_ = nullptr;
    QLabel* tipTitle_;
    QLabel* tipText_;
    QAbstractButton* previous_;
    QAbstractButton* next_;
};

} // namespace fernlow::app
