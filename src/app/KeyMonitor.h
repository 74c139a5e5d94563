#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// The application's single-key shortcuts. An application-wide event filter: it claims its keys at the
// shortcut-override stage (so no menu or button shortcut fires for them) and acts on the key press, which it then
// consumes. Keys are told apart by key code: with Ctrl held the event text is a control character. While a text
// input has the focus every key goes on to it.
class KeyMonitor final : public QObject {
    Q_OBJECT
public:
    // handler: runs the key's action and answers whether the key is one of ours.
    using Handler = std::function<bool(int key)>;
    using Claims = std::function<bool(int key)>;

    KeyMonitor(Claims claims, Handler handler, QObject* parent = nullptr);

    static bool isTextInputFocused(QObject* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Claims m_claims;
    Handler m_handler;
};
