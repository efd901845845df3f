/*
 * A button whose face is made of child widgets: the portrait, the name and the status. The
 * constructor fixes the arrangement and the contents, and there are no setters for them, so a
 * changed companion or selection needs a new label. Afterwards only the portrait's lift, on hover,
 * and the shortening of the name, on resize, change.
 */
#include "App/Companion/CompanionLabel.h"

#include "App/Portraits/SheepPortrait.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace fernlow::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

CompanionLabel::CompanionLabel(Companion person, bool horizontal, double size, bool selected, QWidget* parent)
    : QAbstractButton(parent), person_(std::move(person)), horizontal_(horizontal), size_(size), selected_(selected) {
    setObjectName(qs("companion-" + person_.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The flag speaks of the grid, not of this layout: labels standing side by side each stack
    // their own contents, and a label in a single column sets them in a row.
    QBoxLayout* layout = horizontal_ ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                     : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(horizontal_ ? 5 : 12);
    portrait_ = new WoolPortrait(person_.look, size_, person_.dim, this);
    layout->addWidget(portrait_, 0, horizontal_ ? Qt::AlignHCenter : Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    name_ = new QLabel(qs(person_.name), this);
    name_->setObjectName("companionName");
    QFont nameFont = name_->font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(selected_ ? QFont::DemiBold : QFont::Medium);
    nameFont.setUnderline(selected_);
    name_->setFont(nameFont);
    status_ = new QLabel(qs(person_.status), this);
    status_->setObjectName("companionStatus");
    QFont statusFont = status_->font();
    statusFont.setPixelSize(12);
    status_->setFont(statusFont);
    QPalette muted = status_->palette();
    QColor secondary = muted.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    muted.setColor(QPalette::WindowText, secondary);
    status_->setPalette(muted);
    const Qt::Alignment align = horizontal_ ? Qt::AlignHCenter : Qt::AlignLeft;
    name_->setAlignment(align);
    status_->setAlignment(align | Qt::AlignTop);
    if (horizontal_) {
        status_->setWordWrap(true);
        // Room for two wrapped lines and one pixel more, so 31 for a line spacing of 15. The
        // height is the same for a short status, which keeps neighbouring labels level.
        status_->setFixedHeight(QFontMetrics(statusFont).lineSpacing() * 2 + 1);
    }
    // Columns share the grid's width evenly, whatever the length of a name.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setSizePolicy(QSizePolicy::Ignored, horizontal_ ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    for (QLabel* label : {name_, status_}) {
        // Names and statuses come from peers: never read as markup.
        label->setTextFormat(Qt::PlainText);
        // Lets the pointer through to the button, so a press on the words counts as a press on the
        // label.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addWidget(name_);
    texts->addWidget(status_);
    layout->addLayout(texts, horizontal_ ? 0 : 1);
    // Takes up spare height below the texts, so that the contents stay at the top.
    if (horizontal_) layout->addStretch(1);

    // Built from the full name, which the visible label may cut short. The tool tip gets it
    // escaped, the accessible name gets it plain.
    std::string tip = person_.name + " · " + person_.status;
    if (person_.recent) tip += " · " + *person_.recent;
    // Tool tips guess at markup; an escaped rich text shows a peer's name as written.
    setToolTip(QStringLiteral("<qt>") + qs(tip).toHtmlEscaped() + QStringLiteral("</qt>"));
    setAccessibleName(qs(tip));
}

QSize CompanionLabel::sizeHint() const { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

void CompanionLabel::enterEvent(QEnterEvent*) {
    hover_ = true;
    portrait_->setLift(2);
}

void CompanionLabel::leaveEvent(QEvent*) {
    hover_ = false;
    portrait_->setLift(0);
}

// QAbstractButton leaves this pure virtual, so it must exist; it stays empty because the children
// paint themselves.
void CompanionLabel::paintEvent(QPaintEvent*) {}

void CompanionLabel::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // A name too long for its column ends in an ellipsis; the tool tip keeps it whole.
    const QString full = qs(person_.name);
    // Starts from the stored name rather than the label's text, so widening the column brings
    // letters back. The label ignores its text's width in the layout, so the shortened text does
    // not alter the column.
    name_->setText(QFontMetrics(name_->font()).elidedText(full, Qt::ElideRight, std::max(0, name_->width())));
}

} // namespace fernlow::app
