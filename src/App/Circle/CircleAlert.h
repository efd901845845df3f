#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

// One modal alert of the shared-pasture flows: a message, an informative text, buttons (the first confirms) and,
// for the flows that ask for text, one line field. Alerts are shown through a presenter so that the flows can be
// driven without a person at the keyboard.
struct CircleAlert {
    struct Field {
        std::string text;
        int width = 220;
        int height = 24;
        // Large digits of equal width, for six-digit codes.
        bool digits = false;
    };
    struct Answer {
        // The index of the button pressed; -1 when the alert was dismissed without one.
        int button = -1;
        std::string field;
    };
    using Presenter = std::function<Answer(const CircleAlert&)>;

    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
    // The first button destroys something; Return then presses the last button (Cancel) instead.
    bool destructive = false;
    std::optional<Field> field;

    // Runs the alert modally with Qt's message box, the window brought to the front first.
    static Answer runModal(const CircleAlert& alert);
};

} // namespace fernlow::app
