#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>

class MemoryFetcher;
class TimeSource;

// The longest side of a logo, in pixels.
constexpr int kLogoSide = 256;

// A logo as the cache keeps it: PNG bytes, or why the image was refused.
struct LogoImage {
    QByteArray png;
    QString error;  // empty when png holds the logo
};

// Takes an image as a station's logo: at most maxBytes, of a type Qt's image
// reader finds in the bytes themselves (PNG, JPEG, GIF, ICO, SVG or WebP;
// whatever name or content type came with it), scaled down to fit
// kLogoSide (a drawing is drawn to fit it), written as PNG.
LogoImage decodeLogo(const QByteArray& bytes, std::int64_t maxBytes);

// Station logos in a folder of their own, one PNG per station address under
// a hash of the address, the whole folder held within kCacheBytes by
// dropping the files used longest ago. A logo is fetched from its source
// address (http or https only) when asked and none is cached; a failed fetch
// is noted beside the logos with its time and not tried again within
// kRetrySeconds. Fetches run on threads of their own and report on the
// user-interface thread, where the object lives; the destructor cancels them
// and waits.
class LogoCache : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kMaxFetchBytes = 512 * 1024;
    // A file the user chose may be a photograph of some size.
    static constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr std::int64_t kCacheBytes = 20 * 1024 * 1024;
    static constexpr std::int64_t kRetrySeconds = 24 * 3600;

    LogoCache(MemoryFetcher& fetcher, TimeSource& clock, QString folder, QString userAgent,
              QObject* parent = nullptr);
    ~LogoCache() override;
    LogoCache(const LogoCache&) = delete;
    LogoCache& operator=(const LogoCache&) = delete;

    // $XDG_CACHE_HOME/orvanta/logos, given the environment's values.
    static QString defaultFolder(const QString& xdgCacheHome, const QString& home);

    const QString& folder() const { return m_folder; }
    // The cached logo of the station at address, or empty.
    QString logoFile(const QString& address) const;
    // Fetches source as the logo of address unless one is cached (which then
    // counts as used now, whatever the source), source is no http or https
    // address, a fetch of it runs, or one failed within kRetrySeconds.
    void fetch(const QString& address, const QString& source);
    // Takes the image file at path as the logo of address; why not, when refused.
    QString setFromFile(const QString& address, const QString& path);
    // Gives the logo of one address to another, as when a station's address is edited.
    void move(const QString& from, const QString& to);
    // A fetch is under way.
    bool busy() const { return !m_fetching.isEmpty(); }

Q_SIGNALS:
    // The logo of address is cached now.
    void logoChanged(const QString& address);
    void fetchFailed(const QString& address, const QString& reason);

private:
    QString pathOf(const QString& address, const char* suffix) const;
    bool failedRecently(const QString& address);
    void fetched(const QString& address, const LogoImage& logo);
    QString store(const QString& address, const QByteArray& png);
    void markUsed(const QString& path);
    void evict(const QString& keep);

    MemoryFetcher& m_fetcher;
    TimeSource& m_clock;
    const QString m_folder;
    const QByteArray m_userAgent;
    QSet<QString> m_fetching;
    std::atomic<bool> m_closing{false};
    QThreadPool m_pool;
};
