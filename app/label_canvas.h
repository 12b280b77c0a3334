// Draws all labels of one window on one widget. A field window moves eight saucers and
// up to six shots every 10 ms; one paint of the changed places per tick costs a fraction
// of what a widget per sprite does, with the same look: place, caption, font, colours,
// back style, alignment and border of every label, in creation order (later on top).
#pragma once

#include <QFont>
#include <QStaticText>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/window_model.h"

namespace app {

class LabelCanvas : public QWidget {
public:
    LabelCanvas(QWidget* window, std::function<void()> afterEvent);
    void add(ui::Label& label);
    // Compares every label with what was drawn and repaints only the places that changed.
    void sync();

    // What is drawn for a label, as the player sees it.
    struct Drawn {
        QRect rect;
        QString text;
        bool visible = false;
        QFont font;
        ui::Color fore, back;
        ui::BackStyle backStyle = ui::BackStyle::Opaque;
        ui::Alignment alignment = ui::Alignment::Left;
        bool border = false;
        bool operator==(const Drawn&) const = default;
    };
    const Drawn* drawnOf(const ui::Label& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The label's properties as last seen, compared without building any Qt value.
    struct Seen {
        float left, top, width, height;
        std::string caption;
        bool visible;
        ui::Font font;
        ui::Color fore, back;
        ui::BackStyle backStyle;
        ui::Alignment alignment;
        bool border;
        bool operator==(const Seen&) const = default;
    };
    static Seen seen(const ui::Label& l);
    struct Sprite {
        ui::Label* model;
        Seen seen;
        Drawn drawn;
        QStaticText text;
    };
    Drawn look(const ui::Label& label) const;

    std::function<void()> afterEvent_;
    std::vector<Sprite> sprites_;
};

}  // namespace app
