#pragma once

#include "SceneBase/SheepLook.h"

#include <QWidget>

namespace fernlow::app {

// A small picture of one sheep in its outfit, drawn with the painter: the wool in its colour, the face, the scarf
// when it wears one and the flower by its ear. Dimmed, it reads as not there right now.
class FriendPortrait : public QWidget {
public:
    FriendPortrait(const scene::SheepLook& look, int size, bool dim, QWidget* parent = nullptr);

    const scene::SheepLook& look() const { return look_; }
    bool dim() const { return dim_; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    scene::SheepLook look_;
    bool dim_;
    double opacity_ = 1;
};

} // namespace fernlow::app
