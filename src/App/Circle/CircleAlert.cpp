/*
 * Turns a CircleAlert into a Qt message box, runs it until it is dismissed and returns the index
 * of the pressed button with the text of the field. Buttons are remembered in the order of
 * alert.buttons, and that order, not the one Qt shows them in, decides the index.
 */
#include "App/Circle/CircleAlert.h"

#include "SceneBase/Text.h"

#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace fernlow::app {

CircleAlert::Answer CircleAlert::runModal(const CircleAlert& alert) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Fernlow"));
    box.setText(QString::fromStdString(alert.message));
    if (!alert.informative.empty()) box.setInformativeText(QString::fromStdString(alert.informative));
    std::vector<QPushButton*> buttons;
    std::vector<std::string> titles = alert.buttons;
    if (titles.empty()) titles.push_back(scene::L("好", "OK"));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QMessageBox::ButtonRole role = i == 0 ? (alert.destructive ? QMessageBox::DestructiveRole
                                                                   : QMessageBox::AcceptRole)
                                              : QMessageBox::RejectRole;
        buttons.push_back(box.addButton(QString::fromStdString(titles[i]), role));
    }
    // Return confirms, except when confirming destroys something: then it cancels.
    box.setDefaultButton(alert.destructive && buttons.size() > 1 ? buttons.back() : buttons.front());
    // Escape and the window's close box then count as the last button, so closing a box with two
    // buttons returns 1.
    if (buttons.size() > 1) box.setEscapeButton(buttons.back());

    QLineEdit* field = nullptr;
    if (alert.field) {
        // The box is the field's parent and deletes it, so the text has to be read before the box
        // goes out of scope.
        field = new QLineEdit(QString::fromStdString(alert.field->text), &box);
        field->setFixedSize(alert.field->width, alert.field->height);
        if (alert.field->digits) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setPointSize(20);
            font.setWeight(QFont::Medium);
            field->setFont(font);
            field->setAlignment(Qt::AlignCenter);
        }
        // rowCount() is one past the last row, so the field gets a new row below what the box
        // already holds, across all columns.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignCenter);
        field->setFocus();
    }
    box.show();
    box.raise();
    box.activateWindow();
    if (field) field->setFocus();
    box.exec();

    Answer answer;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) answer.button = static_cast<int>(i);
    // Filled in for a cancelled alert too, so callers look at the button first.
    if (field) answer.field = field->text().toStdString();
    return answer;
}

} // namespace fernlow::app
