// The frame that a fixed window draws itself where the platform leaves decorations to
// the program (Wayland): Qt's own decoration there gives every window a minimise and a
// maximise button, whatever its window flags say. This one has the caption and a close
// button only, as a fixed single border has it. It lives on the GUI thread.
#pragma once

#include <QWidget>

namespace app {

class OwnFrame : public QWidget {
public:
    static constexpr int kTitleHeight = 24;
    static constexpr int kBorder = 1;

    // Whether windows on this platform draw their frames themselves.
    static bool Needed();

    // Frames `window`, whose client area is then `client()`.
    explicit OwnFrame(QWidget* window);
    QWidget* client() const { return client_; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect closeButton() const;

    QWidget* window_;
    QWidget* client_;
    QString caption_;
    bool closePressed_ = false;
};

}  // namespace app
