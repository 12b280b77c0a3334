// A style plugin of the tests' own, as any user could put in QT_PLUGIN_PATH: it runs
// inside the game, tells what rights it finds there and tries to take a port below 1024,
// then drives the game on the test's word (it reads commands from ZORBEX_PROBE_IN and
// writes what it found and did, a line each, to ZORBEX_PROBE_OUT).
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives -1 when the variable is not set, which create() takes to mean that no driver is wanted.
int FdFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : -1;
}

// Turns a line such as "CapEff:", a tab and the value into "CapEff=" and the value. Searching with
// the colon rules out longer field names with the same beginning. If the file cannot be read or
// has no such line, the result ends in "=?".
std::string StatusLine(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return field + "=" + line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return field + "=?";
}

// On Linux, binding a port below the unprivileged range needs a capability, so the result shows
// whether the process still has it. The socket never listens and is closed at once.
std::string TryLowPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "bind80=socket-failed";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(80);
    const int result = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Saved before close, which may overwrite errno. The number tells a lack of rights (EACCES,
    // 13) from a port already in use (EADDRINUSE, 98).
    const int error = errno;
    ::close(fd);
    return result == 0 ? "bind80=bound" : "bind80=refused-" + std::to_string(error);
}

QWidget* ShownWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Accepts a null window, so the caller can pass on the result of a search that found nothing.
QAbstractButton* Button(QWidget* window, const QString& caption) {
    if (!window) return nullptr;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == caption) return b;
    return nullptr;
}

// Lives on the game's own event loop: the notifier wakes it when commands come in, and no thread
// is added, so it may touch widgets directly.
class Driver : public QObject {
public:
    Driver(int in, int out) : out_(out), notifier_(in, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this, in] { readCommands(in); });
        // Installed on the application, the filter sees the events of all objects in its thread,
        // and so message boxes opened anywhere in the game.
        qApp->installEventFilter(this);
    }
    void report(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(out_, text.data(), text.size()) < 0) return;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(object)) report("box " + box->text().toStdString());
        // The event is only watched; returning true would keep the box from getting its show
        // event.
        return false;
    }

private:
    void readCommands(int in) {
        char chunk[256];
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got <= 0) {
            // At end of file the descriptor stays readable, so an enabled notifier would fire
            // without end.
            notifier_.setEnabled(false);
            return;
        }
        pending_.append(chunk, static_cast<size_t>(got));
        // A read may hold several commands or a part of one: "host\nlea" runs host and keeps "lea"
        // until the rest arrives.
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string command = pending_.substr(0, end);
            // Removed before it runs, because a command can start a nested event loop in which
            // this method is entered again; the same command would then run twice.
            pending_.erase(0, end + 1);
            run(command);
        }
    }
    // What the player sees comes once the event loop has handled what came and waits:
    // the window is looked for again every 10 ms, for up to 2 s.
    void whenShown(const QString& title, std::function<void(QWidget*)> then) {
        auto* look = new QTimer(this);
        const QDeadlineTimer deadline(2000);
        QObject::connect(look, &QTimer::timeout, this, [look, deadline, title, then] {
            QWidget* window = ShownWindow(title);
            // Once the time is up the search ends without a window, and the continuation gets a
            // null pointer it has to handle.
            if (!window && !deadline.hasExpired()) return;
            // Stopped before the continuation, which may itself run an event loop where another
            // timeout would call it again. Deletion is deferred because this code runs inside the
            // timer's own signal.
            look->stop();
            look->deleteLater();
            then(window);
        });
        look->start(10);
    }
    void run(const std::string& command) {
        if (command == "host") {
            // "net" is drawn on the field, not a widget of its own: a click where it is.
            QWidget* field = ShownWindow("Zorbex - Player 1");
            // The middle of "net" in pixels: at 15 twips to a pixel, its place of 4200, 2880 and
            // size of 375 by 255 become 280, 192 and 25 by 17.
            QWidget* canvas = field ? field->childAt(292, 200) : nullptr;
            if (!canvas) return report("no field");
            const QPointF at = canvas->mapFrom(field, QPoint(292, 200));
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // The buttons argument is the state after the event, so the left button is in it
                // for the press and no longer for the release.
                QMouseEvent click(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(canvas, &click);
            }
            // Returns at once; the rest of the command runs later from the timer, step by step as
            // each window appears.
            whenShown("Zorbex - net game", [this](QWidget* dialog) {
                QAbstractButton* host = Button(dialog, "Host!");
                if (!host) return report("no Host!");
                host->click();
                whenShown("The Barracks Server",
                          [this](QWidget* barracks) { report(barracks ? "hosting" : "no Barracks"); });
            });
        } else if (command == "leave") {
            QWidget* barracks = ShownWindow("The Barracks Server");
            if (!barracks) return report("no Barracks");
            barracks->close();
            report("left");
        }
    }

    int out_;
    QSocketNotifier notifier_;
    std::string pending_;
};

class ProbeStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "probe_style.json")
public:
    QStyle* create(const QString&) override {
        const int in = FdFromEnvironment("ZORBEX_PROBE_IN"), out = FdFromEnvironment("ZORBEX_PROBE_OUT");
        // The style may be created more than once, but only the first creation with both
        // descriptors given makes a driver and reports the rights.
        if (in >= 0 && out >= 0 && !driver_) {
            driver_ = new Driver(in, out);
            // The application owns the driver, which therefore lasts as long as the application
            // does.
            driver_->setParent(qApp);
            driver_->report("caps " + StatusLine("CapEff") + " " + StatusLine("CapPrm") + " " + TryLowPort());
        }
        // The game gets a working Fusion style whether or not a driver was made; the proxy takes
        // ownership of it.
        return new QProxyStyle(QStyleFactory::create("Fusion"));
    }

private:
    Driver* driver_ = nullptr;
};

}  // namespace

#include "probe_style.moc"
