#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QMenu;

// Which fields of the record a request carries.
constexpr unsigned NIF_MESSAGE = 0x01, NIF_ICON = 0x02, NIF_TIP = 0x04, NIF_STATE = 0x08,
                   NIF_INFO = 0x10;
constexpr unsigned NIS_HIDDEN = 0x01;
// Balloon icon flags.
constexpr unsigned NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3;
// Mouse events of the icon, as the shell reports them.
constexpr unsigned WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONUP = 0x0205,
                   WM_MBUTTONUP = 0x0208;

// The record handed to the notification area with every request.
struct NotifyIconData {
    unsigned uID = 0;
    unsigned uFlags = 0;
    unsigned uCallbackMessage = 0;
    QIcon hIcon;
    QString szTip;
    unsigned dwState = 0;
    unsigned dwStateMask = 0;
    QString szInfo;
    unsigned uTimeout = 0;  // milliseconds
    QString szInfoTitle;
    unsigned dwInfoFlags = 0;
    QString infoImage;  // an image file the balloon shows instead of the icon of dwInfoFlags
};

// The desktop's notification area: it takes the icon record and tells about
// the tray host and the icon's mouse events. A request answers whether the
// shell accepted it. Everything runs on the user-interface thread.
class ShellTray : public QObject {
    Q_OBJECT
public:
    // Which kind of tray host shows the icon. A StatusNotifierItem host
    // reports a click only as an activation, never as a double click.
    enum class Host { None, Embedded, StatusNotifier };

    using QObject::QObject;

    virtual bool add(const NotifyIconData& data) = 0;
    virtual bool modify(const NotifyIconData& data) = 0;
    virtual bool remove(const NotifyIconData& data) = 0;

    // A graphical display exists, so an icon can be offered at all.
    virtual bool hasDisplay() const = 0;
    // Balloons can be shown, with or without an icon on screen.
    virtual bool canShowBalloons() const = 0;
    // The tray host that would show an added icon now.
    virtual Host host() const = 0;
    // The icon's place on screen when the host tells it.
    virtual std::optional<QRect> iconGeometry() const = 0;
    // The menu a host that draws menus itself shows for the icon; null for none.
    virtual void setHostMenu(QMenu* menu) = 0;

Q_SIGNALS:
    void hostAppeared();
    void hostGone();
    void workAreaChanged();
    void mouseEvent(unsigned uID, unsigned lEvent);
};
