#pragma once

namespace fernlow::app {

// The program's own icon, shown by the desktop for its windows and in the task switcher. The pair picture the user
// may prefer is not drawn yet, so the lamb in its cloud always stands for the program.
class DockIconChoice {
public:
    static DockIconChoice& shared();

    // Applies the preference to the application's windows.
    void refresh();

private:
    DockIconChoice() = default;
};

} // namespace fernlow::app
