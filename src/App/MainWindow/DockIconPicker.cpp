/*
 * Shows the two tray pictures as checkable squares and passes a press on to DockIconChoice. A
 * press does not move the badge by itself: the choice calls its observers, and sync() then sets
 * both squares from showingPair(). The same sync() gives the first state at the end of the
 * constructor.
 */
#include "App/MainWindow/DockIconPicker.h"

#include "App/Widgets/MeadowStyle.h"
#include "App/Widgets/PanelSymbol.h"
#include "App/MainWindow/PreferenceLabel.h"
#include "App/Tray/CloudLambPainter.h"
#include "SceneBase/Text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace fernlow::app {

namespace {

// One option: its picture in a 52-pixel square, and the badge while it is the installed one.
class IconOption final : public QAbstractButton {
public:
    IconOption(QImage picture, const QString& name, QWidget* parent)
        : QAbstractButton(parent), picture_(std::move(picture)) {
        setFixedSize(52, 52);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(name);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A null picture leaves the square empty, but it still takes clicks and can carry the
        // badge.
        if (!picture_.isNull()) p.drawImage(QRectF(rect()), picture_);
        if (!isChecked()) return;
        // The bottom right corner: in the 52 px square the badge runs from 35 to 52 both ways, and
        // the inset of 4 leaves 9 px for the check mark.
        const QRectF badge(width() - 17, height() - 17, 17, 17);
        p.setPen(Qt::NoPen);
        p.setBrush(MeadowStyle::accent(MeadowStyle::isDark(*this)));
        p.drawEllipse(badge);
        PanelSymbol::paint(p, PanelSymbol::Name::checkmark, badge.adjusted(4, 4, -4, -4), Qt::white);
    }
    // The whole square takes the click, and a click only chooses: it never unchecks the chosen option.
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
    // The base class would toggle the checked state here. clicked is still emitted, and the state
    // changes through sync().
    void nextCheckState() override {}

private:
    QImage picture_;
};

} // namespace

DockIconPicker::DockIconPicker(DockIconChoice& choice, QWidget* parent) : QWidget(parent), choice_(choice) {
    setObjectName("dockIconPicker");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(10);
    row->addWidget(new PreferenceLabel(QString::fromStdString(scene::L("托盘图标", "Tray icon")),
                                       PanelSymbol::Name::trayIcon, this));
    row->addStretch(1);
    // 104 is twice the 52 px of the square, which leaves enough pixels for a screen with a scale
    // of 2.
    single_ = new IconOption(CloudLambPainter::draw(CloudLamb::idle, 104),
                             QString::fromStdString(scene::L("一只羊", "One sheep")), this);
    pair_ = new IconOption(CloudLambPainter::drawPair(104), QString::fromStdString(scene::L("两只羊", "Two sheep")), this);
    single_->setObjectName("oneSheep");
    pair_->setObjectName("twoSheep");
    row->addWidget(single_);
    row->addWidget(pair_);
    connect(single_, &QAbstractButton::clicked, this, [this] { choice_.choose(false); });
    connect(pair_, &QAbstractButton::clicked, this, [this] { choice_.choose(true); });
    // The callback stays in the list of the choice when the picker goes, so it asks the token
    // before it touches this.
    choice_.observers.push_back([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) sync();
    });
    sync();
}

// Expires the token before the base class deletes the two options, so a later notification does
// nothing.
DockIconPicker::~DockIconPicker() { alive_.reset(); }

void DockIconPicker::sync() {
    // The options show what is installed, which after a missing pair picture may differ from the stored wish.
    single_->setChecked(!choice_.showingPair());
    pair_->setChecked(choice_.showingPair());
    single_->update();
    pair_->update();
}

} // namespace fernlow::app
