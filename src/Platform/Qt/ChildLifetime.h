#pragma once

class QProcess;

namespace fernlow::platform {

// Makes the children that process starts die with this program, however it ends (a kill -9, a crash, the kernel's
// out-of-memory killer, the X server going at logout): the kernel sends them SIGKILL when the thread that started
// them ends, and a child whose parent was already gone by the time it ran ends at once. Call before start().
void diesWithProgram(QProcess& process);

} // namespace fernlow::platform
