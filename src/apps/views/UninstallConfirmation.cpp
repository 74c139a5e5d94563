/*
 * Asks for confirmation before an uninstall, driven by the record's list of pending uninstall IDs.
 * A presenter object, owned by the window, hears each change of the apps area and opens the dialog
 * when the list fills. The user's answer comes back through the dialog's finished signal and
 * becomes a confirm or cancel call on PendingRecordCalls. When the list empties by other means,
 * the dialog is closed without either call.
 */
#include "apps/views/UninstallConfirmation.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "apps/views/PendingRecordCalls.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

const char* const presenterName = "uninstallConfirmationPresenter";

// Opens the confirmation when the pending list fills and closes it when the list empties. It opens on the change
// from empty to filled only, so a list that stays filled after an answer does not bring the question back.
class ConfirmationPresenter final : public QObject {
public:
    ConfirmationPresenter(ContentView& record, QWidget* window) : QObject(window), m_record(record), m_window(window) {
        // attach() finds an existing presenter by this name, so without it every call would add
        // another one.
        setObjectName(QString::fromLatin1(presenterName));
        onAreasChanged(record, this, StateArea::apps, [this] { sync(); });
        // IDs may already be pending when the presenter is made, and no later change would
        // announce them.
        sync();
    }

private:
    void sync() {
        const bool pending = !m_record.apps().pendingUninstallIDs.isEmpty();
        // With the list going from 0 to 2 IDs this opens the dialog; from 2 to 3 neither branch
        // runs and the open dialog refreshes its own count; from 3 to 0 it closes.
        if (pending && !m_wasPending && !m_dialog)
            open();
        else if (!pending && m_dialog)
            closeQuietly();
        m_wasPending = pending;
    }

    void open() {
        m_dialog = new UninstallConfirmation(m_record, m_window);
        ContentView& record = m_record;
        connect(m_dialog, &QDialog::finished, this, [this, &record](int result) {
            if (m_closingQuietly)
                return;
            // The dialog is still emitting finished here, so its deletion has to wait for the
            // event loop.
            m_dialog->deleteLater();
            // Cleared before the record is called: if that call empties the list and leads back to
            // sync(), no dialog is left to close.
            m_dialog = nullptr;
            if (result == QDialog::Accepted)
                PendingRecordCalls::confirmPendingUninstall(record);
            else
                PendingRecordCalls::cancelPendingUninstall(record);
        });
        m_dialog->open();
    }

    void closeQuietly() {
        // reject() emits finished before it returns. The flag makes the handler leave early;
        // otherwise it would report a cancellation and null m_dialog before the deleteLater() call
        // below.
        m_closingQuietly = true;
        m_dialog->reject();
        m_closingQuietly = false;
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }

    ContentView& m_record;
    QWidget* m_window;
    UninstallConfirmation* m_dialog = nullptr;
    bool m_wasPending = false;
    bool m_closingQuietly = false;
};

} // namespace

UninstallConfirmation::UninstallConfirmation(ContentView& record, QWidget* window)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint), m_record(record) {
    setObjectName(QStringLiteral("uninstallConfirmation"));
    setWindowTitle(QStringLiteral("Confirmer la désinstallation"));
    setWindowModality(Qt::WindowModal);
    setFont(RetroStyle::font());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 16, 18, 16);
    stack->setSpacing(12);
    addLine(
        stack, record, [] { return QStringLiteral("Confirmer la désinstallation"); }, 19.6, 0.95);
    m_message = addLine(
        stack, record, [&record] { return message(record.apps().pendingUninstallIDs.size()); }, 15.4);
    m_cancel = new RetroButton(
        record, [] { return QStringLiteral("Annuler"); }, RetroButton::Style::bordered, this);
    m_confirm = new RetroButton(
        record, [] { return QStringLiteral("Désinstaller"); }, RetroButton::Style::prominent, this);
    m_confirm->setDestructive(true);
    stack->addLayout(trailingButtonRow({}, {m_cancel, m_confirm}, stack->spacing()));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    // The pending count can change while the question is open, so the message is read again;
    // update() repaints the border, whose colour comes from the theme.
    onAreasChanged(record, this, StateArea::apps | StateArea::settings, [this] {
        m_message->refresh();
        update();
    });
    // 36 is the sum of the 18 pixel left and right margins, so the message fits at the width it
    // has when the dialog is built.
    setMinimumWidth(m_message->sizeHint().width() + 36);
}

QString UninstallConfirmation::messageText() const {
    return m_message->text();
}

QString UninstallConfirmation::message(qsizetype count) {
    return QStringLiteral("Supprimer %1 application(s) sélectionnée(s) et les placer dans la corbeille ?").arg(count);
}

void UninstallConfirmation::attach(ContentView& record, QWidget* window) {
    if (!window || window->findChild<QObject*>(QString::fromLatin1(presenterName), Qt::FindDirectChildrenOnly))
        return;
    // The window is the presenter's parent and deletes it, so no pointer is kept.
    new ConfirmationPresenter(record, window);
}

void UninstallConfirmation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QPen border(RetroStyle::withOpacity(m_record.themeColor(), 0.75));
    border.setWidthF(1.2);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    // The inset is half the 1.2 pen width, which keeps the whole stroke inside the widget. For a
    // width of 400 the side lines are centred on 0.6 and 399.4 and cover 0 to 1.2 and 398.8 to
    // 400.
    painter.drawRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6));
}
