#pragma once

#include "tray/ShellTray.h"

#include <QMenu>
#include <QPointer>

#include <vector>

// A notification area that records every request with a copy of the record.
// It accepts everything unless told to refuse; tests make the tray host come
// and go, move the work area and click the icon.
class FakeShellTray : public ShellTray {
    Q_OBJECT
public:
    enum class Request { Add, Modify, Remove };
    struct Call {
        Request request;
        NotifyIconData data;
    };

    FakeShellTray() = default;

    bool add(const NotifyIconData& data) override;
    bool modify(const NotifyIconData& data) override;
    bool remove(const NotifyIconData& data) override;
    bool hasDisplay() const override { return display; }
    bool canShowBalloons() const override { return balloons; }
    Host host() const override { return currentHost; }
    std::optional<QRect> iconGeometry() const override { return geometry; }
    void setHostMenu(QMenu* menu) override { hostMenu = menu; }

    // The calls of one kind, in order.
    std::vector<Call> callsOf(Request request) const;
    const Call* lastCall() const { return calls.empty() ? nullptr : &calls.back(); }

    void hostAppears(Host kind = Host::Embedded);
    void hostGoes();
    void changeWorkArea() { Q_EMIT workAreaChanged(); }
    void click(unsigned uID, unsigned lEvent) { Q_EMIT mouseEvent(uID, lEvent); }

    std::vector<Call> calls;
    bool refuseAdd = false;
    bool refuseModify = false;
    bool refuseRemove = false;
    bool display = true;
    bool balloons = true;
    Host currentHost = Host::Embedded;
    std::optional<QRect> geometry;
    QPointer<QMenu> hostMenu;
};
