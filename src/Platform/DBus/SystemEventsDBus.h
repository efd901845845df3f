#pragma once

#include "Platform/SleepInhibitor.h"
#include "Platform/SleepWatch.h"
#include "Platform/SystemEvents.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace fernlow::platform {

// The system events of a Linux desktop, from the services that announce them over D-Bus:
// - sleep and wake: logind's PrepareForSleep on the system bus, with a delay inhibitor held while awake so that the
//   observers of the sleep event (the pasture's goodbye) run before the machine goes down;
// - lock and unlock: the Lock and Unlock signals of this login's logind session and its LockedHint property, and the
//   ActiveChanged signal of the screen saver on the session bus (org.freedesktop.ScreenSaver, as KDE, Xfce and
//   others offer it, and org.gnome.ScreenSaver);
// - session active and inactive: the session's Active property (another user switched to the console);
// - low-power mode: the "power-saver" profile of power-profiles-daemon, under either of its bus names.
// The thermal state stays "normal": no common Linux service tells a program to back off for heat.
//
// Several sources may tell of one change; each event is delivered once per change of state. Anything missing (no
// system bus, no logind, no screen saver, no power profiles) just stays silent, logged at debug level. Needs a
// QCoreApplication; lives on the main thread.
class SystemEventsDBus : public QObject, public SystemEvents {
    Q_OBJECT

public:
    // inhibitor: the sleep hold; logind's delay lock when none is given.
    explicit SystemEventsDBus(QObject* parent = nullptr, std::unique_ptr<SleepInhibitor> inhibitor = nullptr);
    ~SystemEventsDBus() override;

    bool lowPowerMode() const override { return lowPower_; }
    ThermalState thermalState() const override { return ThermalState::normal; }

private slots:
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionUnlocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);
    void powerProfilesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void findSession();
    void findSessionOfUser();
    void watchSession(const QString& path);
    void readSessionProperty(const QString& name);
    void readPowerProfile(const QString& service, const QString& path, const QString& interface);
    void applySessionProperty(const QString& name, const QVariant& value);
    void applyPowerProfile(const QString& profile);

    void setSleeping(bool sleeping);
    void setLocked(bool locked);
    void setSessionActive(bool active);

    std::unique_ptr<SleepInhibitor> inhibitor_;
    std::unique_ptr<SleepWatch> sleepWatch_;
    QString sessionPath_;
    bool sleeping_ = false;
    bool locked_ = false;
    bool sessionActive_ = true;
    bool lowPower_ = false;
};

} // namespace fernlow::platform
