/*
 * Builds the whole card once in the constructor: the dress button, the title row, the tip row with
 * its arrows, the tip text and the sharing row. The width given there picks a column or a row and
 * fixes the spacing and the button's size; nothing here follows a later resize, so a new width
 * needs a new card. Paging goes from an arrow to step(), which moves the page, has showTip()
 * refill the three tip labels and then tells the owner. The tint is worked out once and reaches
 * the tip icon through the title label's palette.
 */
#include "App/Companion/AloneCard.h"

#include "App/Widgets/PanelSymbol.h"

#include "App/Portraits/SheepPortraitMeadow.h"
#include "SceneBase/Text.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Width over height, so the height comes from dividing: a width of 196 gives 128.9, rounded to
// 129.
constexpr double portraitAspect = 1.52;

// The dress button: the meadow portrait over a tinted capsule; hovering lifts the sheep and deepens the capsule.
class DressButton final : public QAbstractButton {
public:
    // The size is fixed here: the portrait on top, a gap of 4, then 30 for the capsule. A width of
    // 196 makes a button of 196 by 163. paintEvent() counts the capsule up from the bottom edge,
    // so the 30 here and the 30 there must change together.
    DressButton(const scene::SheepLook& look, const scene::Theme& theme, double width, QColor tint, bool reduceMotion,
                QWidget* parent)
        : QAbstractButton(parent), tint_(tint), reduceMotion_(reduceMotion) {
        setObjectName("meadow.dress");
        setAccessibleName(qs(L("装扮小羊", "Dress my sheep")));
        setCursor(Qt::PointingHandCursor);
        const int w = static_cast<int>(std::lround(width));
        const int portraitHeight = static_cast<int>(std::lround(width / portraitAspect));
        portrait = new MeadowPortrait(look, theme, false, std::nullopt, this);
        portrait->setGeometry(0, 0, w, portraitHeight);
        setFixedSize(w, portraitHeight + 4 + 30);
    }

    MeadowPortrait* portrait;
    bool hovering() const { return hovering_; }
    // The capsule's fill opacity.
    double capsuleOpacity() const { return hovering_ ? 0.17 : 0.085; }

protected:
    void enterEvent(QEnterEvent*) override { setHovering(true); }
    void leaveEvent(QEvent*) override { setHovering(false); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        const QString words = qs(L("装扮小羊", "Dress my sheep"));
        // The outfit symbol stands before the words, drawn as our own path.
        constexpr double symbol = 14, space = 5;
        const double textWidth = QFontMetricsF(font).horizontalAdvance(words);
        // The 26 is the padding of 13 at either end, taken off again for the inner rectangle
        // below. The capsule stops at the button's width; the words are not shortened to match.
        const double capsuleWidth = std::min<double>(width(), symbol + space + textWidth + 26);
        const QRectF capsule((width() - capsuleWidth) / 2, height() - 30, capsuleWidth, 30);
        QColor fill = tint_;
        fill.setAlphaF(static_cast<float>(capsuleOpacity()));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(capsule, 15, 15);
        const QRectF inside = capsule.adjusted(13, 0, -13, 0);
        PanelSymbol::paint(p, PanelSymbol::Name::tshirt,
                           QRectF(inside.left(), capsule.center().y() - symbol / 2, symbol, symbol), tint_);
        // The capsule was filled with no pen, and text is drawn with the pen, so it has to be set
        // again here.
        p.setPen(tint_);
        p.drawText(inside.adjusted(symbol + space, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, words);
    }

private:
    // Reduced motion holds back only the portrait's hover; the capsule still deepens, as its
    // opacity follows the plain flag. The repaint is needed because paintEvent() reads that
    // opacity.
    void setHovering(bool hovering) {
        hovering_ = hovering;
        portrait->setHovering(hovering && !reduceMotion_);
        update();
    }

    QColor tint_;
    bool reduceMotion_;
    bool hovering_ = false;
};

// Makes one of the two round paging buttons; the corner radius of 13 is half the fixed size of 26.
// The chevron takes the parent's text colour as it is at this moment.
QPushButton* arrow(bool forward, const std::string& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    // The chevron points back by drawing the forward one mirrored.
    QPixmap chevron = PanelSymbol::icon(PanelSymbol::Name::chevronForward, parent->palette().color(QPalette::WindowText), 11)
                          .pixmap(QSize(11, 11), 2.0);
    if (!forward) chevron = QPixmap::fromImage(chevron.toImage().mirrored(true, false));
    // Set after the detour through an image, so that both arrows count their pixels at double
    // density whichever branch made them.
    chevron.setDevicePixelRatio(2.0);
    button->setIcon(QIcon(chevron));
    button->setIconSize(QSize(11, 11));
    button->setAccessibleName(qs(name));
    button->setToolTip(qs(name));
    button->setFixedSize(26, 26);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setStyleSheet("QPushButton { border: none; border-radius: 13px; background: rgba(127,127,127,40); }");
    return button;
}

} // namespace

QColor QuielMeadow::tint(const scene::Theme& theme, bool dark) {
    if (dark) return theme.isFirstSnow() ? QColor(100, 210, 255) : QColor(102, 212, 207);
    return theme.isFirstSnow() ? QColor::fromRgbF(0.22f, 0.39f, 0.55f) : QColor::fromRgbF(0.22f, 0.39f, 0.27f);
}

// Below 520 the card is a column and the button keeps one width. From there it takes 35 percent of
// the card, up to 258: 520 gives 182, 600 gives 210, and 740 would give 259 and is capped. The
// limit of 520 is shared with spacing() and stacked().
double QuielMeadow::dressWidth(double width) { return width < 520 ? 196 : std::min(0.35 * width, 258.0); }

// Gives 12 below 520, where the gap lies between portrait and text one above the other, 14 from
// 520 up to 620, and 30 from 620 on.
int QuielMeadow::spacing(double width) { return width < 520 ? 12 : width < 620 ? 14 : 30; }

// Accepts any page, negative ones too: the remainder of -1 is -1 in C++, adding 3 makes 2, and the
// note tip comes back. Only the first tip depends on the theme.
QuielMeadow::Tip QuielMeadow::hint(int page, const scene::Theme& theme) {
    switch (((page % 3) + 3) % 3) {
    case 0:
        return {PanelSymbol::Name::handTapFill, L("长按上方的小羊", "Hold a sheep in the preview"),
                theme.isNoel() ? L("在羊舍里选「叫醒」或「睡觉」。", "Choose Wake up or Sleep in the sheepfold.")
                               : L("沿着圆环滑动，松手选一个动作。", "Slide to an action on the ring, then release.")};
    case 1:
        return {PanelSymbol::Name::cloudFill, L("拉下云朵", "Pull down a cloud"),
                L("把云拽下来，就是一只羊。", "Pull down a cloud and it becomes a sheep.")};
    default:
        return {PanelSymbol::Name::pencilAndScribble, L("手写传话", "Write a note"),
                L("在玻璃上画几笔，让小羊来舔一舔。", "Draw on the glass and let a sheep lick it clean.")};
    }
}

// The page is brought into 0 to 2 before it is stored, and step() counts on that range. Child
// widgets are held as plain pointers, since their Qt parents delete them.
QuielMeadow::QuielMeadow(scene::SheepLook look, scene::Theme theme, double width, std::function<void()> dress,
                         QWidget* stats, QWidget* sharing, bool reduceMotion, int page, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), theme_(std::move(theme)), width_(width), reduceMotion_(reduceMotion),
      page_(((page % 3) + 3) % 3) {
    setObjectName("aloneCard");
    const QColor tinted = tint(theme_, dark());
    QBoxLayout* outer = stacked() ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    outer->setSpacing(spacing(width_));
    const int vertical = stacked() ? 2 : 7;
    outer->setContentsMargins(0, vertical, 0, vertical);

    auto* button = new DressButton(look_, theme_, dressWidth(width_), tinted, reduceMotion_, this);
    dress_ = button;
    portrait_ = button->portrait;
    // The callback moves into the connection and lives as long as it does. An empty one is allowed
    // and makes the click do nothing.
    connect(button, &QAbstractButton::clicked, this, [dress = std::move(dress)] {
        if (dress) dress();
    });
    outer->addWidget(button, 0, stacked() ? Qt::AlignHCenter : Qt::AlignVCenter);

    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 16);
    auto* title = new QLabel(qs(L("我的牧场", "My meadow")), text);
    title->setObjectName("aloneTitle");
    QFont big = title->font();
    big.setPixelSize(21);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    titleRow->addWidget(title);
    titleRow->addSpacing(8);
    titleRow->addStretch(1);
    // Either widget may be null, here and in the sharing row; the row then keeps just its own
    // contents. The stretch before this point pushes the chip to the far end.
    if (stats) {
        stats->setParent(text);
        titleRow->addWidget(stats);
    }
    column->addLayout(titleRow);

    auto* tipRow = new QHBoxLayout();
    tipRow->setSpacing(5);
    tipIcon_ = new QLabel(text);
    tipIcon_->setObjectName("tipIcon");
    tipIcon_->setFixedSize(18, 18);
    tipRow->addWidget(tipIcon_, 0, Qt::AlignTop);
    tipTitle_ = new QLabel(text);
    tipTitle_->setObjectName("tipTitle");
    tipTitle_->setWordWrap(true);
    QFont tipFont = tipTitle_->font();
    tipFont.setPixelSize(15);
    tipFont.setWeight(QFont::DemiBold);
    tipTitle_->setFont(tipFont);
    // showTip() reads the icon's colour back from this palette, so the tint has to be in place
    // before the first call.
    QPalette tintPalette = tipTitle_->palette();
    tintPalette.setColor(QPalette::WindowText, tinted);
    tipTitle_->setPalette(tintPalette);
    tipRow->addWidget(tipTitle_, 1);
    auto* previous = arrow(false, L("上一条", "Previous tip"), text);
    auto* next = arrow(true, L("下一条", "Next tip"), text);
    previous->setObjectName("previousTip");
    next->setObjectName("nextTip");
    previous_ = previous;
    next_ = next;
    connect(previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { step(+1); });
    tipRow->addWidget(previous);
    tipRow->addWidget(next);
    column->addLayout(tipRow);
    column->addSpacing(5);
    tipText_ = new QLabel(text);
    tipText_->setObjectName("tipText");
    tipText_->setWordWrap(true);
    tipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A floor rather than a fixed height: a short tip does not pull the divider up, while a long
    // one can still push it down.
    tipText_->setMinimumHeight(34);
    QFont small = tipText_->font();
    small.setPixelSize(13);
    tipText_->setFont(small);
    QPalette muted = tipText_->palette();
    QColor secondary = muted.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    muted.setColor(QPalette::WindowText, secondary);
    tipText_->setPalette(muted);
    column->addWidget(tipText_);

    column->addSpacing(16);
    auto* divider = new QFrame(text);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in the WindowText colour, so fading that role fades the divider.
    QPalette line = divider->palette();
    QColor faint = line.color(QPalette::WindowText);
    faint.setAlphaF(0.15f);
    line.setColor(QPalette::WindowText, faint);
    divider->setPalette(line);
    column->addWidget(divider);
    column->addSpacing(16);
    auto* sharingRow = new QHBoxLayout();
    sharingRow->setSpacing(8);
    if (sharing) {
        sharing->setParent(text);
        sharingRow->addWidget(sharing);
    }
    sharingRow->addStretch(1);
    column->addLayout(sharingRow);
    outer->addWidget(text, 1);
    // Comes last because it writes to all three tip labels. It does not call pageChanged, so the
    // owner hears nothing of the starting page.
    showTip();
}

// Judges by the palette's window colour, on a lightness scale of 0 to 255.
bool QuielMeadow::dark() const { return palette().color(QPalette::Window).lightness() < 128; }

// Adding 3 before the remainder keeps a step back from going negative: from page 0, -1 gives 2,
// and from page 2, +1 gives 0. This holds for steps of -3 and up. The owner is told after the
// labels have changed, and pageChanged must stay callable, since calling an empty std::function
// throws.
void QuielMeadow::step(int by) {
    page_ = (page_ + by + 3) % 3;
    showTip();
    pageChanged(page_);
}

// Refills icon, title and text from the current page. The icon is rendered for the screen density
// at the time of the call.
void QuielMeadow::showTip() {
    const Tip tip = hint(page_, theme_);
    tipIcon_->setPixmap(PanelSymbol::icon(tip.icon, tipTitle_->palette().color(QPalette::WindowText), 18)
                            .pixmap(QSize(18, 18), devicePixelRatioF()));
    tipTitle_->setText(qs(tip.title));
    tipText_->setText(qs(tip.text));
}

} // namespace fernlow::app
