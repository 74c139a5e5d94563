/*
 * Builds the options column once, from top to bottom, and then keeps it in step with the record.
 * Labels and row marks are functions that read the record, while clicks and edits call its
 * methods. The model field and the two dump editors work both ways: typing goes to the record, and
 * refresh() writes the record's text back into them. The key field stands apart: it is filled when
 * the stored key arrives, and refresh() leaves it alone.
 */
#include "shell/OptionsSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/OptionsControls.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroField.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroText.h"
#include "app/views/WidgetConditions.h"
#include "shell/FloppyDiskIcon.h"
#include "updates/views/AppUpdateOptionsBlock.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString optionsMark(bool on) {
    return on ? QStringLiteral("[X]") : QStringLiteral("[ ]");
}

// A button of the dump area: bordered, or filled for the one action that matters most.
RetroButton* optionsDumpButton(ContentView& record, const QString& label, const char* name, bool prominent,
                               QWidget* parent) {
    // The button takes its label as a function. The lambda holds its own copy of the string,
    // because the callers pass temporaries that are gone when this call ends.
    auto* button = new RetroButton(
        record, [label] { return label; }, prominent ? RetroButton::Style::prominent : RetroButton::Style::bordered,
        parent);
    button->setObjectName(QLatin1String(name));
    button->setPadding(prominent ? 14 : 10, prominent ? 3 : 2);
    return button;
}

// Reads the theme colour at each paint instead of storing it, so after a theme change a repaint is
// enough.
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

} // namespace

// The order of these calls is the order on screen. refresh() uses the model field and both editors
// without a null test, so it must not run before addChatSettings() and addFloppyDumpArea() have
// created them. Two areas are named because the column shows state of both: the help flag comes
// from shell(), the status and the dump texts from settingsState().
OptionsSection::OptionsSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::settings | StateArea::shell, parent) {
    addLine([] { return QStringLiteral("=== OPTIONS APP / MODE TEXTE ==="); }, 19.6);
    addLine([&record] { return QStringLiteral("STATUT..............: ") + record.settingsState().settingsStatus; },
            15.4)
        ->setMaxLines(0);
    items()->addWidget(new RetroRule(record, 0.6, this));
    addBlocks();
    items()->addWidget(new RetroRule(record, 0.6, this));
    addHelpBlock();
    addSettingRows();
    items()->addWidget(new RetroRule(record, 0.6, this));
    addChatSettings();
    addFloppyDumpArea();
}

// Two framed blocks, each with a layout of its own. Passing that layout to addLine() is what puts
// a line inside the frame; without it the line would land outside the block.
void OptionsSection::addBlocks() {
    ContentView& record = this->record();
    auto* update = new OptionsBlockFrame(record, this);
    update->items()->addWidget(new AppUpdateOptionsBlock(record, update));
    items()->addWidget(update);

    auto* donation = new OptionsBlockFrame(record, this);
    QVBoxLayout* lines = donation->items();
    addLine([] { return QStringLiteral("=== DON / SOUTIEN ==="); }, 18.2, 0.9, lines);
    addLine([&record] { return QStringLiteral("STATUT..............: ") + record.supportStatusText(); }, 15.4, 0.9,
            lines);
    addLine([] { return QStringLiteral("ACCÈS...............: TOUTES LES FONCTIONS SONT GRATUITES"); }, 15.4, 0.9,
            lines);
    const QString message =
        QStringLiteral("MESSAGE.............: SI TIDEWRIGHT T'AIDE, UN DON FINANCE LE CAFÉ ET LES MISES À JOUR.");
    addLine([message] { return message; }, 15.4, 0.9, lines)->setMaxLines(2);
    lines->addWidget(optionsActionButton(
        record, QStringLiteral("[>]"), QStringLiteral("FAIRE UN DON"), [&record] { record.presentDonationPanel(); },
        donation));
    items()->addWidget(donation);
}

// Title, lines and closing rule share one parent widget, so the single showWhen() condition hides
// or shows them together. A line added to items() instead would stay visible while the help is
// off.
void OptionsSection::addHelpBlock() {
    ContentView& record = this->record();
    auto* help = new QWidget(this);
    QVBoxLayout* lines = bareColumn(help, items()->spacing());
    addLine([] { return QStringLiteral("AIDE / RACCOURCIS"); }, 16.8, 0.9, lines);
    // The list lives only as long as the loop, so each lambda copies its line; a captured
    // reference would dangle when the label's function is called later.
    for (const QString& line :
         {QStringLiteral("1-9 Sections (7=Nettoyage)"), QStringLiteral("R: Action section | U: Scan MàJ | S: Son"),
          QStringLiteral("F1 ou ?: afficher/masquer cette aide"),
          QStringLiteral("CLI: help | clean | ping | matrix | eliza")})
        addLine([line] { return line; }, 14, 0.9, lines);
    lines->addWidget(new RetroRule(record, 0.45, help));
    showWhen(help, [&record] { return record.shell().showHelpPanel; });
    items()->addWidget(help);
}

void OptionsSection::addSettingRows() {
    ContentView& record = this->record();
    // Pairs the setting a row displays with the record method its click runs. A further on/off row
    // needs only another entry in the table below.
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
        // The table is gone when this method returns, so the lambdas must not refer to it: the
        // setting reference binds to the object that row.setting refers to, and the method pointer
        // is copied. The mark is read from the setting, not flipped by the click, so a row shows
        // [X] only once the record holds true.
        items()->addWidget(optionsRowButton(
            record, [&record, &setting = row.setting] { return optionsMark(record.setting(setting)); }, row.label,
            [&record, action = row.action] { (record.*action)(); }, this));
    }
    // Not an on/off setting: the current interval stands between the brackets in place of the X,
    // and a click cycles it.
    items()->addWidget(optionsRowButton(
        record, [&record] { return QLatin1Char('[') + record.autoUpdateScanIntervalLabel() + QLatin1Char(']'); },
        QStringLiteral("INTERVALLE SCAN AUTO"), [&record] { record.cycleAutoUpdateScanInterval(); }, this));
    items()->addWidget(optionsRowButton(
        record, [&record] { return optionsMark(record.setting(Settings::retroNotificationsEnabled)); },
        QStringLiteral("NOTIFICATIONS SYSTÈME RÉTRO"), [&record] { record.toggleRetroNotifications(); }, this));
    addLine([] { return QStringLiteral("Clic icône menu bar: liste des mises à jour en attente."); }, 14, 0.75)
        ->setMaxLines(0);
}

void OptionsSection::addChatSettings() {
    ContentView& record = this->record();
    addLine([] { return QStringLiteral("=== ELIZA IA (CHATGPT) ==="); }, 16.8);
    items()->addWidget(optionsRowButton(
        record, [&record] { return optionsMark(record.setting(Settings::useChatGPTForEliza)); },
        QStringLiteral("ELIZA VIA CHATGPT"), [&record] { record.toggleElizaChatGPT(); }, this));

    m_keyField = new RetroField(record, 14, QStringLiteral("OpenAI API Key (sk-...)"), this);
    m_keyField->setObjectName(QStringLiteral("openAIAPIKeyField"));
    QLineEdit* key = m_keyField->lineEdit();
    // Password echo only masks the characters on screen. The hints also ask the input method not
    // to store the text, predict from it or capitalise it.
    key->setEchoMode(QLineEdit::Password);
    key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                             Qt::ImhNoAutoUppercase);
    // textEdited fires for the user's edits but not for setText(), so filling the field with the
    // stored key below does not send that key back to the record.
    connect(key, &QLineEdit::textEdited, key, [&record](const QString& text) { record.setOpenAIAPIKey(text); });
    // The stored key arrives from the credential store a moment later; what the user typed meanwhile wins.
    QCoro::connect(record.openAIAPIKey(), key, [key](const QString& stored) {
        // The flag turns true with the user's first edit. An untouched field takes the stored key;
        // after one typed character the late arrival is dropped.
        if (!key->isModified())
            key->setText(stored);
    });
    items()->addWidget(m_keyField);

    m_modelField = new RetroField(record, 14, QStringLiteral("Modèle OpenAI (ex: gpt-4o-mini)"), this);
    m_modelField->setObjectName(QStringLiteral("openAIModelField"));
    QLineEdit* model = m_modelField->lineEdit();
    // Carries typing to the record only; the stored model name gets into the field through
    // refresh().
    connect(model, &QLineEdit::textEdited, model, [&record](const QString& text) { record.setOpenAIModel(text); });
    items()->addWidget(m_modelField);
}

void OptionsSection::addFloppyDumpArea() {
    ContentView& record = this->record();
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    items()->addLayout(header);
    header->addWidget(new FloppyIconView(record, this), 0, Qt::AlignVCenter);
    RetroText* title = addLine([] { return QStringLiteral("=== DISQUETTE DE SAUVEGARDE 3.5 ==="); }, 16.8, 0.9, header);
    // Stretch and alignment are set by looking the widget up in the layout, so this works only
    // after addLine() has put the title there. The title then takes the width left beside the
    // fixed-size icon.
    header->setStretchFactor(title, 1);
    header->setAlignment(title, Qt::AlignVCenter);

    RetroButton* exportButton =
        optionsDumpButton(record, QStringLiteral("Exporter dump"), "exportDumpButton", false, this);
    RetroButton* copyButton = optionsDumpButton(record, QStringLiteral("Copier dump"), "copyDumpButton", false, this);
    enableWhen(copyButton, [&record] { return !record.settingsState().floppyDumpExportText.isEmpty(); });
    connect(exportButton, &QAbstractButton::clicked, exportButton, [&record] { record.exportFloppyDump(); });
    connect(copyButton, &QAbstractButton::clicked, copyButton, [&record] { record.copyFloppyDump(); });
    items()->addLayout(buttonRow({exportButton, copyButton}));

    m_exportEditor = new OptionsEditor(record, 120, 160, this);
    m_exportEditor->setObjectName(QStringLiteral("exportDumpEditor"));
    // Unlike textEdited on the line edits, textChanged is also emitted for changes made by code,
    // so text put in by showText() can come back to the record along this path.
    connect(m_exportEditor->editor(), &QPlainTextEdit::textChanged, m_exportEditor,
            [&record, editor = m_exportEditor->editor()] { record.setFloppyDumpExportText(editor->toPlainText()); });
    items()->addWidget(m_exportEditor);

    addLine([] { return QStringLiteral("Coller un dump pour restaurer:"); }, 14, 0.78)->setMaxLines(0);
    m_importEditor = new OptionsEditor(record, 90, 130, this);
    m_importEditor->setObjectName(QStringLiteral("importDumpEditor"));
    connect(m_importEditor->editor(), &QPlainTextEdit::textChanged, m_importEditor,
            [&record, editor = m_importEditor->editor()] { record.setFloppyDumpImportText(editor->toPlainText()); });
    items()->addWidget(m_importEditor);

    RetroButton* restoreButton =
        optionsDumpButton(record, QStringLiteral("Restaurer depuis dump"), "restoreDumpButton", true, this);
    // Spaces and line breaks alone do not count as a dump and leave the button disabled. Only a
    // copy is trimmed; the stored text keeps its whitespace.
    enableWhen(restoreButton, [&record] { return !record.settingsState().floppyDumpImportText.trimmed().isEmpty(); });
    connect(restoreButton, &QAbstractButton::clicked, restoreButton, [&record] { record.restoreFromFloppyDump(); });
    // The alignment keeps the button at its preferred width; without it the button would stretch
    // across the column.
    items()->addWidget(restoreButton, 0, Qt::AlignLeft);
}

// Serves the controls that keep their own copy of a text; the labels and marks read the record
// through their functions instead.
void OptionsSection::refresh() {
    const ContentView& record = this->record();
    const QString model = record.setting(Settings::openAIModel);
    // setText() moves the cursor to the end and clears the undo history. While the user types in
    // the middle of the name, the record already holds the same text, so the comparison leaves the
    // field and its cursor alone.
    if (m_modelField->lineEdit()->text() != model)
        m_modelField->lineEdit()->setText(model);

    const SettingsState& state = record.settingsState();
    m_exportEditor->showText(state.floppyDumpExportText);
    m_importEditor->showText(state.floppyDumpImportText);

    followTheme();
    SectionView::refresh();
}

void OptionsSection::followTheme() {
    const QColor accent = record().themeColor();
    // m_theme starts as an invalid colour, which equals no valid accent, so the first call styles
    // both editors.
    if (accent == m_theme)
        return;
    m_theme = accent;
    m_exportEditor->refreshColours();
    m_importEditor->refreshColours();
}
