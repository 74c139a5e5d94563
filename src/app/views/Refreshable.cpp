#include "app/views/Refreshable.h"

#include "app/views/RecordWatch.h"

#include <QEvent>
#include <QWidget>

namespace {

// Refreshes its widget when it shows after changes it missed while hidden.
class StaleWhileHidden final : public QObject {
public:
    explicit StaleWhileHidden(QWidget* root) : QObject(root), m_root(root) { root->installEventFilter(this); }

    void changed() {
        if (!m_root->isVisible()) {
            m_stale = true;
            return;
        }
        refreshTree(m_root);
        // Lines repaint themselves only when their text changes; the theme colour is drawn anew here, once for
        // the part on screen.
        m_root->update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && m_stale) {
            m_stale = false;
            refreshTree(m_root);
        }
        return false;
    }

private:
    QWidget* m_root;
    bool m_stale = false;
};

} // namespace

void refreshTree(QObject* root) {
    auto* widget = dynamic_cast<Refreshable*>(root);
    if (widget)
        widget->refresh();
    if (widget && widget->refreshesItsChildren())
        return;
    // Read after the refresh: a list may just have replaced its rows.
    const QObjectList children = root->children();
    for (QObject* child : children)
        refreshTree(child);
}

void refreshOnAreasChanged(ContentView& record, QWidget* root, StateAreas areas) {
    auto* watch = new StaleWhileHidden(root);
    onAreasChanged(record, watch, areas, [watch] { watch->changed(); });
    refreshTree(root);
}
