#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/DonationPanel.h"
#include "app/views/FloppyDiskIcon.h"
#include "app/views/OptionsControls.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/SectionFrame.h"
#include "app/views/WrappedRetroText.h"
#include "updates/views/AppUpdateOptionsBlock.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString mark(bool on) {
    return on ? QStringLiteral("[X]") : QStringLiteral("[ ]");
}

// Calls `apply` now and again after each change of theme, not after every change of the settings.
template <typename Apply> void followTheme(ContentView& record, QObject* receiver, Apply apply) {
    apply();
    onAreasChanged(record, receiver, StateArea::settings, [&record, apply, shown = record.themeColor()]() mutable {
        if (record.themeColor() == shown)
            return;
        shown = record.themeColor();
        apply();
    });
}

RetroText* fixedText(ContentView& record, const QString& text, double size, QWidget* parent, double opacity = 0.9) {
    return new RetroText(
        record, [text] { return text; }, size, opacity, parent);
}

WrappedRetroText* wrappedText(ContentView& record, const QString& text, double size, QWidget* parent,
                              double opacity = 0.9) {
    auto* label = new WrappedRetroText(
        text, size, [&record, opacity] { return optionsTheme(record, opacity); }, parent);
    followTheme(record, label, [label] { label->refreshColour(); });
    return label;
}

// A text button drawn by Qt in the theme colours: bordered, or filled for the one action that matters most.
QPushButton* themedButton(ContentView& record, const QString& text, bool prominent, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    followTheme(record, button, [&record, button, prominent] {
        const QColor accent = record.themeColor();
        const QString sheet =
            prominent ? QStringLiteral("QPushButton{background:%1;color:black;border:1px solid %1;padding:3px 14px;}"
                                       "QPushButton:pressed{background:%2;}"
                                       "QPushButton:disabled{background:%3;border-color:%3;color:%4;}")
                            .arg(RetroCss::rgba(accent, 0.9), RetroCss::rgba(accent, 0.6), RetroCss::rgba(accent, 0.22),
                                 RetroCss::rgba(Qt::black, 0.7))
                      : QStringLiteral("QPushButton{background:black;color:%1;border:1px solid %2;padding:2px 10px;}"
                                       "QPushButton:pressed{background:%3;}"
                                       "QPushButton:disabled{color:%4;border-color:%4;}")
                            .arg(RetroCss::rgba(accent, 0.9), RetroCss::rgba(accent, 0.6), RetroCss::rgba(accent, 0.25),
                                 RetroCss::rgba(accent, 0.3));
        button->setStyleSheet(sheet);
    });
    return button;
}

class FloppyIconView final : public QWidget {
public:
    FloppyIconView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FloppyDiskIcon::paint(painter, QRectF(rect()), m_record.themeColor());
    }

private:
    ContentView& m_record;
};

void addStatusLine(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    auto* status = wrappedText(record, QString(), 15.4, parent);
    auto refresh = [&record, status] {
        status->setText(QStringLiteral("STATUT..............: ") + record.settingsState().settingsStatus);
    };
    refresh();
    onAreasChanged(record, status, StateArea::settings, refresh);
    items->addWidget(status);
}

void addSelfUpdateBlock(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    auto* block = new OptionsBlockFrame(record, parent);
    block->items()->addWidget(new AppUpdateOptionsBlock(record, block));
    items->addWidget(block);
}

void addDonationBlock(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    auto* block = new OptionsBlockFrame(record, parent);
    block->items()->addWidget(fixedText(record, QStringLiteral("=== DON / SOUTIEN ==="), 18.2, block));
    auto* status = new RetroText(
        record, [&record] { return QStringLiteral("STATUT..............: ") + record.supportStatusText(); }, 15.4, 0.9,
        block);
    onAreasChanged(record, status, StateArea::settings, [status] { status->update(); });
    block->items()->addWidget(status);
    block->items()->addWidget(
        fixedText(record, QStringLiteral("ACCÈS...............: TOUTES LES FONCTIONS SONT GRATUITES"), 15.4, block));
    auto* message = wrappedText(
        record,
        QStringLiteral("MESSAGE.............: SI TIDEWRIGHT T'AIDE, UN DON FINANCE LE CAFÉ ET LES MISES À JOUR."), 15.4,
        block);
    message->setMaxLines(2);
    block->items()->addWidget(message);
    block->items()->addWidget(optionsActionButton(
        record, QStringLiteral("[>]"), QStringLiteral("FAIRE UN DON"), [&record] { record.presentDonationPanel(); },
        block));
    items->addWidget(block);
}

void addHelpBlock(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    auto* help = new QWidget(parent);
    auto* lines = new QVBoxLayout(help);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(items->spacing());
    lines->addWidget(fixedText(record, QStringLiteral("AIDE / RACCOURCIS"), 16.8, help));
    for (const QString& line :
         {QStringLiteral("1-9 Sections (7=Nettoyage)"), QStringLiteral("R: Action section | U: Scan MàJ | S: Son"),
          QStringLiteral("F1 ou ?: afficher/masquer cette aide"),
          QStringLiteral("CLI: help | clean | ping | matrix | eliza")})
        lines->addWidget(fixedText(record, line, 14, help));
    lines->addWidget(new RetroRule(record, 0.45, help));
    help->setVisible(record.shell().showHelpPanel);
    onAreasChanged(record, help, StateArea::shell, [&record, help] { help->setVisible(record.shell().showHelpPanel); });
    items->addWidget(help);
}

void addSettingRows(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    struct Row {
        const BoolSetting& setting;
        QString label;
        void (ContentView::*action)();
    };
    const Row rows[] = {
        {Settings::launchAtLogin, QStringLiteral("LANCEMENT AU DÉMARRAGE"), &ContentView::launchAtLoginRowAction},
        {Settings::hideDockIcon, QStringLiteral("CACHER ICÔNE DOCK"), &ContentView::toggleHideDockIcon},
        {Settings::showMenuBarIcon, QStringLiteral("ICÔNE BARRE MENUS"), &ContentView::toggleMenuBarIcon},
        {Settings::autoUpdateScanEnabled, QStringLiteral("SCAN AUTO MISES À JOUR"), &ContentView::toggleAutoUpdateScan},
    };
    for (const Row& row : rows) {
        items->addWidget(optionsRowButton(
            record, [&record, &setting = row.setting] { return mark(record.setting(setting)); }, row.label,
            [&record, action = row.action] { (record.*action)(); }, parent));
    }
    items->addWidget(optionsRowButton(
        record, [&record] { return QLatin1Char('[') + record.autoUpdateScanIntervalLabel() + QLatin1Char(']'); },
        QStringLiteral("INTERVALLE SCAN AUTO"), [&record] { record.cycleAutoUpdateScanInterval(); }, parent));
    items->addWidget(optionsRowButton(
        record, [&record] { return mark(record.setting(Settings::retroNotificationsEnabled)); },
        QStringLiteral("NOTIFICATIONS SYSTÈME RÉTRO"), [&record] { record.toggleRetroNotifications(); }, parent));
    items->addWidget(wrappedText(record, QStringLiteral("Clic icône menu bar: liste des mises à jour en attente."), 14,
                                 parent, 0.75));
}

void addChatSettings(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    items->addWidget(fixedText(record, QStringLiteral("=== ELIZA IA (CHATGPT) ==="), 16.8, parent));
    items->addWidget(optionsRowButton(
        record, [&record] { return mark(record.setting(Settings::useChatGPTForEliza)); },
        QStringLiteral("ELIZA VIA CHATGPT"), [&record] { record.toggleElizaChatGPT(); }, parent));

    auto* keyFrame = new OptionsField(record, QStringLiteral("OpenAI API Key (sk-...)"), parent);
    keyFrame->setObjectName(QStringLiteral("openAIAPIKeyField"));
    QLineEdit* key = keyFrame->lineEdit();
    key->setEchoMode(QLineEdit::Password);
    key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                             Qt::ImhNoAutoUppercase);
    QObject::connect(key, &QLineEdit::textEdited, key,
                     [&record](const QString& text) { record.setOpenAIAPIKey(text); });
    // The stored key arrives from the credential store a moment later; what the user typed meanwhile wins.
    QCoro::connect(record.openAIAPIKey(), key, [key](const QString& stored) {
        if (!key->isModified())
            key->setText(stored);
    });
    followTheme(record, keyFrame, [keyFrame] { keyFrame->refreshColours(); });
    items->addWidget(keyFrame);

    auto* modelFrame = new OptionsField(record, QStringLiteral("Modèle OpenAI (ex: gpt-4o-mini)"), parent);
    modelFrame->setObjectName(QStringLiteral("openAIModelField"));
    QLineEdit* model = modelFrame->lineEdit();
    QObject::connect(model, &QLineEdit::textEdited, model,
                     [&record](const QString& text) { record.setOpenAIModel(text); });
    auto showModel = [&record, model] {
        const QString stored = record.setting(Settings::openAIModel);
        if (model->text() != stored)
            model->setText(stored);
    };
    showModel();
    onAreasChanged(record, model, StateArea::settings, showModel);
    followTheme(record, modelFrame, [modelFrame] { modelFrame->refreshColours(); });
    items->addWidget(modelFrame);
}

void addFloppyDumpArea(ContentView& record, QVBoxLayout* items, QWidget* parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new FloppyIconView(record, parent), 0, Qt::AlignVCenter);
    header->addWidget(fixedText(record, QStringLiteral("=== DISQUETTE DE SAUVEGARDE 3.5 ==="), 16.8, parent), 1,
                      Qt::AlignVCenter);
    items->addLayout(header);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* exportButton = themedButton(record, QStringLiteral("Exporter dump"), false, parent);
    QPushButton* copyButton = themedButton(record, QStringLiteral("Copier dump"), false, parent);
    exportButton->setObjectName(QStringLiteral("exportDumpButton"));
    copyButton->setObjectName(QStringLiteral("copyDumpButton"));
    QObject::connect(exportButton, &QPushButton::clicked, exportButton, [&record] { record.exportFloppyDump(); });
    QObject::connect(copyButton, &QPushButton::clicked, copyButton, [&record] { record.copyFloppyDump(); });
    buttons->addWidget(exportButton, 0, Qt::AlignVCenter);
    buttons->addWidget(copyButton, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    items->addLayout(buttons);

    auto* exportEditor = new OptionsEditor(record, 120, 160, parent);
    exportEditor->setObjectName(QStringLiteral("exportDumpEditor"));
    QObject::connect(exportEditor->editor(), &QPlainTextEdit::textChanged, exportEditor, [&record, exportEditor] {
        record.setFloppyDumpExportText(exportEditor->editor()->toPlainText());
    });
    items->addWidget(exportEditor);

    items->addWidget(wrappedText(record, QStringLiteral("Coller un dump pour restaurer:"), 14, parent, 0.78));
    auto* importEditor = new OptionsEditor(record, 90, 130, parent);
    importEditor->setObjectName(QStringLiteral("importDumpEditor"));
    QObject::connect(importEditor->editor(), &QPlainTextEdit::textChanged, importEditor, [&record, importEditor] {
        record.setFloppyDumpImportText(importEditor->editor()->toPlainText());
    });
    items->addWidget(importEditor);

    QPushButton* restoreButton = themedButton(record, QStringLiteral("Restaurer depuis dump"), true, parent);
    restoreButton->setObjectName(QStringLiteral("restoreDumpButton"));
    QObject::connect(restoreButton, &QPushButton::clicked, restoreButton,
                     [&record] { record.restoreFromFloppyDump(); });
    items->addWidget(restoreButton, 0, Qt::AlignLeft);

    auto refresh = [&record, exportEditor, importEditor, copyButton, restoreButton] {
        const SettingsState& state = record.settingsState();
        exportEditor->showText(state.floppyDumpExportText);
        importEditor->showText(state.floppyDumpImportText);
        copyButton->setEnabled(!state.floppyDumpExportText.isEmpty());
        restoreButton->setEnabled(!state.floppyDumpImportText.trimmed().isEmpty());
    };
    refresh();
    onAreasChanged(record, restoreButton, StateArea::settings, refresh);
    for (OptionsEditor* editor : {exportEditor, importEditor})
        followTheme(record, editor, [editor] { editor->refreshColours(); });
}

} // namespace

void buildOptionsSection(ContentView& record, SectionFrame& frame) {
    QVBoxLayout* items = frame.items();
    items->addWidget(fixedText(record, QStringLiteral("=== OPTIONS APP / MODE TEXTE ==="), 19.6, &frame));
    addStatusLine(record, items, &frame);
    items->addWidget(new RetroRule(record, 0.6, &frame));
    addSelfUpdateBlock(record, items, &frame);
    addDonationBlock(record, items, &frame);
    items->addWidget(new RetroRule(record, 0.6, &frame));
    addHelpBlock(record, items, &frame);
    addSettingRows(record, items, &frame);
    items->addWidget(new RetroRule(record, 0.6, &frame));
    addChatSettings(record, items, &frame);
    addFloppyDumpArea(record, items, &frame);
    items->addStretch(1);
}
