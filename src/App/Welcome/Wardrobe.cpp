/*
 * Shows three rows of round choices for wool, scarf and flower, with the page title above and a
 * summary line below. The flow's look is the one source of truth: a click asks the flow to change
 * it, and refresh derives each button's checked state from it again. Icons read the flow while
 * painting, so they need a repaint when the model changes. Positions are in design units and
 * multiplied by the widget's scale, for the buttons in layoutChoices and for the text in
 * paintEvent.
 */
#include "App/Welcome/Wardrobe.h"

#include "App/Welcome/WelcomeStyle.h"
#include "SceneBase/Text.h"

#include <QConicalGradient>
#include <QPainter>

#include <cstdio>

namespace fernlow::app {

using scene::L;
using scene::SheepLook;
using Fabric = WelcomeFlow::Fabric;

namespace {

// The label column ends at 45 + 76 = 121, 8 units before the first choice. Buttons are 38 wide, so
// these steps leave gaps of 3 across and 4 down.
constexpr double rowLeft = 45;
constexpr double choiceLeft = 129;
constexpr double choiceStep = 41;
constexpr double rowTops[] = {44, 86, 128};

QColor rgbColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::string noFlower() { return L("不戴耳饰", "No flower"); }

// Paints a 28-unit disc centered in the 38-unit button. The edge is inset by half its 0.9 pen
// width, so its outer side meets the rim of the disc; it is stronger in the dark style, where dark
// fabrics would blend into the background.
void swatch(QPainter& p, std::uint32_t rgb, bool dark, const QColor& primary) {
    p.setPen(Qt::NoPen);
    p.setBrush(rgbColor(rgb));
    p.drawEllipse(QRectF(5, 5, 28, 28));
    QColor edge = primary;
    edge.setAlphaF(dark ? 0.32f : 0.1f);
    p.setPen(QPen(edge, 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5.45, 5.45, 27.1, 27.1));
}

} // namespace

// The buttons must exist before the observer is added, since refresh indexes into them. Page
// changes matter for the title, look changes for the checks and summary, and editing changes for
// the badge on the custom buttons.
Wardrobe::Wardrobe(WelcomeFlow& flow, QWidget* parent) : QWidget(parent), flow_(flow) {
    build();
    observer_ = flow_.observe([this](WelcomeFlow::Field field) {
        if (field == WelcomeFlow::Field::page || field == WelcomeFlow::Field::look ||
            field == WelcomeFlow::Field::editing) {
            refresh();
        }
    });
    refresh();
}

Wardrobe::~Wardrobe() { flow_.unobserve(observer_); }

// The mask drops the top byte, so the text is exactly seven characters and fits the buffer with
// its terminator: 0x1A becomes #00001A.
std::string Wardrobe::hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

// Gives the custom color of a fabric, or none when a named one is in use. A scarf dyed to exactly
// a named color counts as named, so the named button is checked and not the custom one. It doesn't
// look at whether the scarf is worn; callers test that.
std::optional<std::uint32_t> Wardrobe::paletteColor(Fabric fabric, const SheepLook& look) {
    if (fabric == Fabric::wool) return look.woolRGB;
    if (scene::scarfFromRawValue(look.scarfColor())) return std::nullopt;
    return look.scarfRGB;
}

// Joins wool, scarf and flower with dots. A scarf that isn't worn is left out, while a missing
// flower is still named as such.
std::string Wardrobe::summary(const SheepLook& look) {
    std::string text = look.woolRGB ? hex(*look.woolRGB) : scene::title(look.wool);
    if (look.scarf) {
        const std::optional<SheepLook::Scarf> named = scene::scarfFromRawValue(look.scarfColor());
        text += " · " + (named ? scene::title(*named) : hex(look.scarfColor()));
    }
    text += " · " + (look.flower ? scene::title(*look.flower) : noFlower());
    return text;
}

// Makes one 38-unit button with its icon and, when checked, an accent ring around the rim. The
// button is a child of this widget, which owns it, so the captured this stays valid for as long as
// the button can paint or be clicked.
WelcomeButton* Wardrobe::choice(const std::string& title, std::function<void()> action,
                                std::function<void(QPainter&, bool selected)> icon) {
    auto* button = new WelcomeButton(QSizeF(38, 38), this);
    button->setCheckable(true);
    button->setToolTip(QString::fromStdString(title));
    button->setAccessibleName(QString::fromStdString(title));
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 38, 38));
    button->setShape(circle);
    button->setPainter([this, icon](QPainter& p, const WelcomeButton& self) {
        icon(p, self.isChecked());
        if (self.isChecked()) {
            p.setPen(QPen(WelcomeStyle::accent(WelcomeStyle::dark(*this)), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1, 1, 36, 36));
        }
    });
    // The model decides what is selected; a click only asks.
    QObject::connect(button, &QPushButton::clicked, this, [this, action] {
        action();
        refresh();
    });
    return button;
}

void Wardrobe::build() {
    // Picking a named wool or scarf closes an open palette before the look changes, whichever
    // fabric it was editing. Flowers don't use this and leave the palette open.
    auto closeFirst = [this] {
        if (flow_.editing()) flow_.closePalette();
    };
    for (SheepLook::Wool wool : SheepLook::allWools) {
        wool_.push_back(choice(
            scene::title(wool),
            [this, wool, closeFirst] {
                closeFirst();
                flow_.changeLook([wool](SheepLook& look) { look.selectWool(wool); });
            },
            [this, wool](QPainter& p, bool) {
                swatch(p, scene::swatch(wool), WelcomeStyle::dark(*this), WelcomeStyle::text(WelcomeStyle::dark(*this)));
            }));
    }
    for (SheepLook::Scarf scarf : SheepLook::allScarves) {
        scarf_.push_back(choice(
            scene::title(scarf),
            [this, scarf, closeFirst] {
                closeFirst();
                flow_.changeLook([scarf](SheepLook& look) { look.dyeScarf(scene::rawValue(scarf)); });
            },
            [this, scarf](QPainter& p, bool) {
                swatch(p, scene::rawValue(scarf), WelcomeStyle::dark(*this), WelcomeStyle::text(WelcomeStyle::dark(*this)));
            }));
    }
    // These are appended after the named colors, and refresh finds them at index 8. Both named
    // lists must therefore hold eight entries; a change there has to be carried over to that
    // index.
    for (Fabric fabric : {Fabric::wool, Fabric::scarf}) {
        const std::string word = fabric == Fabric::wool ? L("毛色", "Wool") : L("围巾", "Scarf");
        WelcomeButton* button = choice(
            word + " · " + L("自选颜色", "Custom color"), [this, fabric] { flow_.openPalette(fabric); },
            [this, fabric](QPainter& p, bool) {
                const bool dark = WelcomeStyle::dark(*this);
                const std::optional<std::uint32_t> color = paletteColor(fabric, flow_.look());
                if (color) {
                    swatch(p, *color, dark, WelcomeStyle::text(dark));
                } else {
                    // With no custom color the button shows a rainbow ring. Its eight stops sit at
                    // i / 7, and the first and last are the same color, so the sweep closes
                    // without a visible seam.
                    QConicalGradient ring(QPointF(19, 19), 90);
                    const QColor stops[] = {QColor(255, 45, 85), QColor(255, 149, 0), QColor(255, 204, 0),
                                            QColor(52, 199, 89), QColor(50, 173, 230), QColor(0, 122, 255),
                                            QColor(175, 82, 222), QColor(255, 45, 85)};
                    for (int i = 0; i < 8; ++i) ring.setColorAt(i / 7.0, stops[i]);
                    p.setPen(QPen(QBrush(ring), 2.5));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(QRectF(6.25, 6.25, 25.5, 25.5));
                }
                // The plus badge swaps its accent and background colors while this fabric's
                // palette is open.
                const bool editing = flow_.editing() == fabric;
                QColor badge = editing ? WelcomeStyle::accent(dark) : WelcomeStyle::background(dark);
                if (!editing) badge.setAlphaF(0.96f);
                p.setPen(Qt::NoPen);
                p.setBrush(badge);
                p.drawEllipse(QRectF(10, 10, 18, 18));
                p.setPen(QPen(editing ? WelcomeStyle::background(dark) : WelcomeStyle::accent(dark), 1.8,
                              Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(15, 19), QPointF(23, 19));
                p.drawLine(QPointF(19, 15), QPointF(19, 23));
            });
        (fabric == Fabric::wool ? wool_ : scarf_).push_back(button);
    }
    // One button more than there are flowers: index 0 means no flower, and index i stands for raw
    // value i - 1. The art follows the button index, so flower0 is the picture for none and
    // flower1 belongs to raw value 0.
    for (int index = 0; index <= static_cast<int>(scene::allFlowerKinds.size()); ++index) {
        const std::optional<scene::FlowerKind> kind =
            index == 0 ? std::nullopt : scene::flowerKindFromRawValue(index - 1);
        const std::string name = "flower" + std::to_string(index);
        flowers_.push_back(choice(
            kind ? scene::title(*kind) : noFlower(),
            [this, kind] { flow_.changeLook([kind](SheepLook& look) { look.flower = kind; }); },
            [this, name](QPainter& p, bool) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(4, 4, 30, 30), flow_.art().image(name));
            }));
    }
    layoutChoices();
}

// A custom wool color overrides the named wool, so no named wool is checked while one is set.
// Scarf buttons compare the color in effect and stay unchecked when no scarf is worn.
void Wardrobe::refresh() {
    const SheepLook& look = flow_.look();
    for (std::size_t i = 0; i < SheepLook::allWools.size(); ++i) {
        wool_[i]->setChecked(!look.woolRGB && look.wool == SheepLook::allWools[i]);
    }
    for (std::size_t i = 0; i < SheepLook::allScarves.size(); ++i) {
        scarf_[i]->setChecked(look.scarf && look.scarfColor() == scene::rawValue(SheepLook::allScarves[i]));
    }
    const std::optional<std::uint32_t> woolColor = paletteColor(Fabric::wool, look);
    const std::optional<std::uint32_t> scarfColor = paletteColor(Fabric::scarf, look);
    wool_[8]->setChecked(woolColor.has_value());
    // The description gives the custom color as hex text, and is emptied when a named color is in
    // use so that no old value is read out.
    wool_[8]->setAccessibleDescription(QString::fromStdString(woolColor ? hex(*woolColor) : ""));
    scarf_[8]->setChecked(scarfColor.has_value() && look.scarf);
    scarf_[8]->setAccessibleDescription(QString::fromStdString(scarfColor ? hex(*scarfColor) : ""));
    for (std::size_t i = 0; i < flowers_.size(); ++i) {
        const std::optional<scene::FlowerKind> kind =
            i == 0 ? std::nullopt : scene::flowerKindFromRawValue(static_cast<std::int64_t>(i) - 1);
        flowers_[i]->setChecked(look.flower == kind);
    }
    // Repaints even buttons whose checked state didn't change, because a custom button's color and
    // badge come from the flow.
    for (auto* row : {&wool_, &scarf_, &flowers_}) {
        for (WelcomeButton* button : *row) button->update();
    }
    update();
}

// There is no Qt layout here, so this has to run after building and on each resize. Rectangles are
// rounded outward to whole pixels: at scale 1.5 the first wool button spans 193.5 to 250.5 and
// becomes 58 pixels wide from 193.
void Wardrobe::layoutChoices() {
    const double s = scale();
    const std::vector<WelcomeButton*>* rows[] = {&wool_, &scarf_, &flowers_};
    for (int row = 0; row < 3; ++row) {
        for (std::size_t i = 0; i < rows[row]->size(); ++i) {
            const QRectF design(choiceLeft + i * choiceStep, rowTops[row], 38, 38);
            (*rows[row])[i]->setGeometry(QRectF(design.topLeft() * s, design.size() * s).toAlignedRect());
        }
    }
}

void Wardrobe::resizeEvent(QResizeEvent*) { layoutChoices(); }

void Wardrobe::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = scale();
    const bool dark = WelcomeStyle::dark(*this);
    const QString title = QString::fromStdString(WelcomeFlow::title(flow_.page()));
    p.setFont(WelcomeStyle::fitting(title, 24, QFont::DemiBold, s, 464, 0.75));
    p.setPen(WelcomeStyle::text(dark));
    p.drawText(QRectF(38 * s, 8 * s, 464 * s, 29 * s), Qt::AlignCenter, title);

    const std::string labels[] = {L("毛色", "Wool"), L("围巾", "Scarf"), L("耳饰", "Flower")};
    for (int row = 0; row < 3; ++row) {
        const QString label = QString::fromStdString(labels[row]);
        QFont font = WelcomeStyle::fitting(label, 14, QFont::Medium, s, 76, 0.75);
        p.setFont(font);
        // Uses the same row tops and 38-unit height as the buttons, which keeps each label
        // centered on its row.
        p.drawText(QRectF(rowLeft * s, rowTops[row] * s, 76 * s, 38 * s), Qt::AlignCenter | Qt::TextWordWrap, label);
    }
    const QString line = QString::fromStdString(summaryText());
    p.setFont(WelcomeStyle::fitting(line, 13, QFont::Normal, s, 464, 0.8));
    p.setPen(WelcomeStyle::story(dark));
    // The last row ends at 128 + 38 = 166, so the summary at 170 clears the flowers by 4 units.
    p.drawText(QRectF(38 * s, 170 * s, 464 * s, 17 * s), Qt::AlignCenter, line);
}

} // namespace fernlow::app
