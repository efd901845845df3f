#pragma once

#include "App/Companion/CompanionPasture.h"
#include "App/Companion/CompanionServices.h"

#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace fernlow::app {

// The companion panel's sharing menu: a compact menu button whose items follow the pasture's mode. Every item only
// starts a flow of the shared-pasture menu. The items are made anew each time the menu opens.
class CompanionSharingMenu final : public QToolButton {
public:
    struct Item {
        enum class Kind { action, divider, note, submenu };
        Kind kind = Kind::action;
        std::string title;
        std::function<void()> run;
        std::vector<Item> items;
    };

    // The items for a pasture state, in order.
    static std::vector<Item> items(const CompanionPasture& pasture, const CompanionServices& services);
    // Fills a menu with items.
    static void fill(QMenu& menu, const std::vector<Item>& items);

    // The button's label follows the pasture it is made with; its menu reads the services again when it opens.
    CompanionSharingMenu(const CompanionPasture& pasture, std::shared_ptr<const CompanionServices> services,
                         QWidget* parent = nullptr);

    bool manages() const { return manages_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const CompanionServices> services_;
    std::unique_ptr<QMenu> menu_;
    bool manages_;
};

} // namespace fernlow::app
