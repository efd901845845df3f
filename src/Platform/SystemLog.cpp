/*
 * Passes each entry that reaches the minimum level to standard error, the journal or both, as
 * decided once at construction.
 */
#include "Platform/SystemLog.h"

#include <cerrno>

namespace fernlow::platform {

// The members are initialized in the order the header declares them, and later ones read minimum_
// and journal_, so that order must stay.
SystemLog::SystemLog()
    : minimum_(StderrLog::levelFromEnvironment().value_or(LogLevel::info)),
      // Each program logs under its own name: fernlow, fernlow-relay.
      journal_(JournalLog::connect(JournalLog::defaultSocket, program_invocation_short_name, minimum_)),
      toStderr_(!journal_ || !JournalLog::standardErrorIsJournal()), stderr_(minimum_) {}

void SystemLog::write(LogLevel level, std::string_view subsystem, std::string_view category,
                      std::string_view message) {
    if (level < minimum_) return;
    if (toStderr_) stderr_.write(level, subsystem, category, message);
    if (journal_) journal_->write(level, subsystem, category, message);
}

} // namespace fernlow::platform
