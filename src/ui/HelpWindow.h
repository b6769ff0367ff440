#pragma once

#include <QTextBrowser>

namespace Quorvane {

// The program's help: the HTML help document shown in a small window, opened at the topic of a
// help context number (anchor "ctx<number>"). It opens centred on the window it was asked from
// and closes on Esc.
class HelpWindow : public QTextBrowser
{
    Q_OBJECT

public:
    static void showContext(int context, QWidget* parent = nullptr);
    // The window shown last, for tests; null before the first.
    static HelpWindow* current();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit HelpWindow(QWidget* parent);
};

} // namespace Quorvane
