#pragma once

#include "app/ControlTheme.h"
#include "app/MenuBarStatusController.h"
#include "app/RetroSound.h"
#include "app/Settings.h"
#include "app/SettingsState.h"
#include "app/ShellState.h"
#include "app/StateArea.h"
#include "app/WindowKeeper.h"
#include "apps/AppsState.h"
#include "apps/StartupState.h"
#include "console/ConsoleState.h"
#include "disk/CleaningState.h"
#include "disk/DeepSearchState.h"
#include "disk/StorageState.h"
#include "platform/BackgroundJobs.h"
#include "platform/Platform.h"
#include "platform/TaskHandle.h"
#include "telemetry/TelemetryState.h"
#include "updates/UpdatesState.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class AppUpdateController;
class OpenAIKeyStore;
class ScanProgress;
class QProcess;

// The main window's state record. It holds one state struct per area; views and other areas read them through the
// const accessors, and only the area's own operations (defined in the area's folder) write them. State changes on
// the main thread only: an operation marks the areas it changed, and the record emits one coalesced
// changed(areas) per event-loop turn. Background work goes through the job helper, so a result reaches the
// record only while it exists and no newer job of the same kind has started.
class ContentView final : public QObject {
    Q_OBJECT
public:
    explicit ContentView(Platform platform, AppUpdateController* updater = nullptr, QObject* parent = nullptr);
    ~ContentView() override;

    const Platform& platform() const { return m_platform; }
    AppUpdateController* updater() const { return m_updater; }
    WindowKeeper& windowKeeper() { return m_windowKeeper; }
    MenuBarStatusController& menuBar() { return m_menuBar; }

    // ---------------------------------------------------------------- state, read-only outside its area
    const ShellState& shell() const { return m_shell; }
    const SettingsState& settingsState() const { return m_settings; }
    const UpdatesState& updates() const { return m_updates; }
    const AppsState& apps() const { return m_apps; }
    const StartupState& startup() const { return m_startup; }
    const StorageState& storage() const { return m_storage; }
    const DeepSearchState& deepSearch() const { return m_deepSearch; }
    const CleaningState& cleaning() const { return m_cleaning; }
    const TelemetryState& telemetry() const { return m_telemetry; }
    const ConsoleState& console() const { return m_console; }

    // Shorthands the frame reads often.
    SidebarSection selectedSection() const { return m_shell.selectedSection; }
    const QList<MissionEvent>& missionEvents() const { return m_shell.missionEvents; }
    const QStringList& systemLogs() const { return m_shell.systemLogs; }

    // Long-lived loops (null while not running).
    const TaskHandlePtr& autoUpdateScanTask() const { return m_autoUpdateScanTask; }
    const TaskHandlePtr& driveAcousticsTask() const { return m_driveAcousticsTask; }

    // ---------------------------------------------------------------- settings (stored at once)
    bool setting(const BoolSetting& setting) const { return Settings::read(*m_platform.defaults, setting); }
    qint64 setting(const IntegerSetting& setting) const { return Settings::read(*m_platform.defaults, setting); }
    QString setting(const TextSetting& setting) const { return Settings::read(*m_platform.defaults, setting); }
    void setSetting(const BoolSetting& setting, bool value);
    void setSetting(const IntegerSetting& setting, qint64 value);
    bool setSetting(const TextSetting& setting, const QString& value); // false: too long, not stored
    void showSettingsStatus(const QString& text);
    // When the settings store could not save a change: says so once in the log and the options status.
    void reportUnsavedSettings();

    QString selectedThemeRaw() const { return setting(Settings::theme); }
    void setSelectedThemeRaw(const QString& value) { setSetting(Settings::theme, value); }
    bool soundMuted() const { return setting(Settings::soundMuted); }
    bool hideDockIcon() const { return setting(Settings::hideDockIcon); }
    QColor themeColor() const { return ControlThemes::accentFor(selectedThemeRaw()); }

    // ================================================================ operations
    // Lifecycle of the root view.
    void handleAppear();
    void handleDisappear();
    void runBootSequence();
    void startInitialRefreshes();

    // Activity feed.
    void appendSystemLog(const QString& message);
    void addMissionEvent(const QString& title, const QString& detail, MissionEvent::Level level);
    void postRetroNotification(const QString& title, const QString& body);
    QCoro::Task<> refreshNotificationAuthorization();
    void reportError(const QString& errorText); // the cockpit's "last error"

    // Sections and display helpers.
    void selectSection(SidebarSection section);
    std::pair<QString, QString> sidebarRowTexts(SidebarSection section) const;
    static QString asciiBar(qint64 width, double progress);
    static QString spinnerGlyph(const QDateTime& date);
    int activeBackgroundTaskCount() const;
    static QString appVersionText();

    // Window frame (keyboard, window keeper, dock policy).
    void installKeyMonitor();
    void removeKeyMonitor();
    bool hasKeyMonitor() const { return m_keyMonitor != nullptr; }
    static bool claimsKey(int key); // Qt key code
    bool handleKeyDown(int key);    // runs the key's action; false when the key is not a shortcut
    void toggleHelpPanel();
    void runSectionMainAction(); // key R
    void applyDockIconVisibility(bool hidden);
    void handlePanelDragChanged();
    void handlePanelDragEnded();

    // Sound switch.
    void toggleSoundMuted();
    QString soundSwitchLabel() const;

    // Applications, startup items, permissions.
    QCoro::Task<> refreshInstalledApps();
    void refreshInstalledAppsAction();
    QCoro::Task<> runInstalledAppsSearchDots(TaskHandlePtr handle);
    void applyInstalledApps(const QList<InstalledApp>& apps);
    void toggleAppSelection(const InstalledApp& app);
    QCoro::Task<> loadAppFiles(QUuid appID);
    void prepareAppFileScan(QUuid appID, const InstalledApp& app);
    QCoro::Task<> runAppFileScanProgressTicker(QUuid appID, TaskHandlePtr handle);
    // Empty when the scan's result was dropped (the application was no longer listed, or the record is gone).
    QCoro::Task<std::optional<ResidualScanResult>> performResidualScanWithTimeout(QUuid appID, InstalledApp app,
                                                                                  std::chrono::milliseconds timeLimit);
    void appendLiveScanRow(QUuid appID, const QString& path, bool isResidual);
    void finishAppFileScan(QUuid appID, const QList<AppFileEntry>& files, bool timedOut);
    QCoro::Task<> runBatchResidualScan();
    QCoro::Task<> scanResidualsForApps(QList<QUuid> ids);
    void batchResidualScanAction();
    QCoro::Task<> refreshStartupItems();
    void refreshStartupAverageText();
    void applyStartupScan(const QList<StartupItem>& items, const QDateTime& startedAt);
    void setStartupItem(const QUuid& id, bool enabled);
    QCoro::Task<> performStartupItemToggle(StartupItem item, bool enabled);
    void removeStartupItem(const QUuid& id);
    QCoro::Task<> performStartupItemRemoval(StartupItem item);
    // One startup-scan duration per local day (the day's last scan), stored as JSON under the history setting.
    struct StartupScanSample {
        QString dayKey; // the instant the local day began, ISO 8601 in UTC
        double durationSeconds = 0;
    };
    QList<StartupScanSample> loadStartupScanHistory() const;
    void saveStartupScanHistory(const QList<StartupScanSample>& samples);
    void recordStartupScanSample(double durationSeconds);
    static QString startupAppName(const StartupItem& item);
    void refreshPermissionChecks();
    // Uninstall of the ticked applications: confirmation, administrator gate, shredding, moves, summary.
    void requestUninstallOfSelection();
    bool pendingUninstallBinding() const;            // the confirmation shows while true
    void setPendingUninstallBinding(bool presented); // false forgets the pending list; true changes nothing
    QString uninstallConfirmationMessage() const;
    QList<AlertAction> uninstallConfirmationActions();
    void confirmPendingUninstall();
    QCoro::Task<> uninstallApps(QList<QUuid> ids);
    bool ensureAdminSessionForUninstall();
    void beginUninstallSelection(const QList<QUuid>& ids);
    QCoro::Task<> runShredSweep(QList<QUuid> ids, TaskHandlePtr handle);
    QList<UninstallOutcome> uninstallSelectedApps(const QList<QUuid>& ids);
    UninstallOutcome uninstallApp(const QUuid& id);
    // Empty when the item reached the Trash. Blocks the main thread while it works, a password dialog included.
    std::optional<TrashMoveError> moveItemToTrash(const QString& path);
    // The administrator session (blocks while the system's dialog is up).
    void activateAdminMode();
    void deactivateAdminMode();
    void syncAdminSessionTask();
    void clearAdminSessionFlag(); // at launch the session is off
    void refreshStartupItemsAction();
    void setUninstallSearch(const QString& text);
    PermissionCheck probePermission(const PermissionCheck& check) const;
    void recheckAndRequestPermissions();
    void openFirstURL(const QStringList& addresses);
    static QString permissionStateLabel(PermissionState state);

    // Software updates.
    QCoro::Task<> performUpdateScan(bool triggeredByAutoScan);
    void configureAutoUpdateScanTask();
    QCoro::Task<> autoUpdateScanLoop(TaskHandlePtr handle);
    void cancelAutoUpdateScanTask();
    QCoro::Task<> updateScanAction();
    void storePendingUpdatesForMenuBar();
    void appUpdateCheckAction(); // the options block's button: opens the update window and checks

    // Storage, deep search, cleaning.
    void refreshStorageDisks();
    QCoro::Task<> refreshCleaningTargets();
    QCoro::Task<> refreshStorageData();
    QCoro::Task<> refreshMalwareData();
    void syncDriveAcoustics();
    void stopDriveAcoustics();
    bool largestFileOrdering(const StorageFileHit& first, const StorageFileHit& second) const;
    static bool diskOrdering(const StorageDisk& first, const StorageDisk& second);
    QList<StorageDisk> loadMountedDisks() const;
    std::optional<StorageDisk> selectedStorageDisk() const;
    static StorageScanResult scanStorage(const QString& path, int topFileCount, bool findDuplicates,
                                         const std::function<void(double, const QString&)>& progress);
    void refreshStorageDataAction();
    void selectStorageDisk(const QString& diskID);
    void resetStorageClusterProgress();
    void setStorageSort(StorageSortMode mode, bool ascending);
    void setStorageFindDuplicates(bool enabled);
    void beginStorageScan(const StorageDisk& disk);
    void applyStorageScanProgress(double fraction, const QString& path, int readEvents = 1);
    void finishStorageScan(const StorageScanResult& result);
    void registerDriveReadEvents(int count);
    void startDriveAcousticsIfNeeded();
    QCoro::Task<> driveAcousticsLoop(TaskHandlePtr handle);
    double driveAcousticsPassInterval(); // drops events older than 1 s, then the pause after this noise
    static double driveNoiseIntervalSeconds(qint64 recentEvents);
    // The storage section's own actions (src/disk/StorageViewActions.cpp).
    void revealInFinder(const QString& path);
    bool isSystemDiskSelected() const;
    bool handleStoragePanelTap(); // true when this tap started the format prank
    // Cleaning zones, their inventory and the cleaning run.
    static quint64 folderAllocatedSize(const QString& path);
    static QList<CleaningTarget> inventoryCleaningTargets(const SystemLayout& layout);
    void refreshCleaningTargetsAction();
    void applyCleaningInventory(const QList<CleaningTarget>& targets);
    void refreshCleaningEstimate(const QList<CleaningTarget>& targets, quint64 freedBytes, bool useSelection);
    void selectAllCleaningZones();
    void selectRecommendedCleaningZones();
    void toggleCleaningSelection(const CleaningTarget& target);
    QCoro::Task<> runCleaning(std::set<CleaningTargetKind> kinds);
    void cleanSelectedZonesAction();
    void cleanZoneAction(const CleaningTarget& target);
    void markCleaningStarted(const QList<CleaningTarget>& targets);
    QCoro::Task<std::optional<CleaningZoneResult>> cleanZoneOfRun(CleaningTarget target, double base, double step,
                                                                  std::stop_token stop);
    static CleaningZoneResult cleanTargetInBackground(const CleaningTarget& target, const CleaningItemReporter& report,
                                                      std::stop_token stop);
    // One item report of the zone whose share of the run starts at `base` and spans `step`.
    void reportCleaningProgress(const QString& path, CleaningItemOutcome outcome, double fraction, double base,
                                double step);
    void finishCleaningRun(quint64 freedBytes, qint64 deleted, qint64 failed);
    QCoro::Task<> refreshCleaningTargetsAfterRun();
    static QString quarterSpinnerGlyph(const QDateTime& date);
    static QString marqueeText(const QString& text, qint64 width, const QDateTime& date);
    // Deep search: the signature list, the engine, the search flow and the inputs of its section.
    QList<MalwareSignature> loadMalwareSignatures() const;
    // Counts the stored list again when it differs from the one last counted.
    void syncMalwareSignatureCount();
    // `roots` absent walks the built-in trees; `query` absent counts as empty. Blocking; any thread.
    MalwareScanResult runDeepSearch(const std::optional<QStringList>& roots, const std::optional<QString>& query,
                                    qint64 maxFindings, qint64 maxFiles,
                                    const std::function<void(double, const QString&)>& progress,
                                    const std::function<void(const MalwareFinding&)>& onFinding, double timeout) const;
    void refreshMalwareDataAction();
    std::optional<StorageDisk> selectedMalwareDisk() const;
    void selectMalwareDisk(const QString& diskID);
    void setDeepFileSearchQuery(const QString& text);
    void beginDeepFileSearch(const QString& query, const QString& scopeName);
    static QStringList deepSearchRoots(const QString& diskPath);
    static MalwareScanResult runDeepSearchInBackground(const QStringList& roots, const QString& query,
                                                       const std::shared_ptr<DeepSearchRelay>& relay,
                                                       std::stop_token stop);
    void applyDeepSearchRelay(const DeepSearchRelay::Batch& batch);
    void applyDeepSearchProgress(double fraction, const QString& path);
    void appendLiveMalwareFinding(const MalwareFinding& finding);
    void finishDeepFileSearch(const MalwareScanResult& result, const StorageDisk& disk, const QString& query);
    int deepSearchReliability(const MalwareFinding& finding) const;

private:
    DeepSearchTeardownStop m_stopWalkAtTeardown;
public:
    // Telemetry.
    void startMemorySampler();
    void startTelemetrySampler();
    QCoro::Task<> refreshHealthScoreFromSystem();
    // Blocks the calling thread until the started child ends or the timeout (whole seconds) passes.
    static bool waitForExit(QProcess& process, qint64 timeoutSeconds);
    const TaskHandlePtr& memorySamplerTask() const { return m_memorySamplerTask; }
    const TaskHandlePtr& telemetrySamplerTask() const { return m_telemetrySamplerTask; }
    QCoro::Task<> memorySamplerLoop(TaskHandlePtr handle);
    QCoro::Task<> telemetrySamplerLoop(TaskHandlePtr handle);
    void applyHealthSnapshot(const HealthSnapshot& snapshot);
    QList<std::pair<QString, qint64>> healthScoreBreakdown() const;
    // The cleaning inventory's reclaimable figure: the cache figure, and the score again from the stored sub-scores.
    void applyCleaningEstimate(double cacheGB);
    // The platform's probes, or the backend this machine has.
    std::shared_ptr<TelemetryProbes> telemetryProbes();

    // Cockpit: the figures, marks and advice it draws (each read afresh from the record), and its quick actions.
    using CockpitRecommendation = ::CockpitRecommendation;
    static HealthStatus healthStatus(qint64 score);
    QString telemetrySummaryLine() const;
    QString uptimeText() const;
    static QString uptimeText(qint64 seconds);
    QString loadAverageText() const;
    static QString loadAverageText(const std::optional<LoadAverage>& load);
    quint64 usedMemoryBytes() const;
    std::optional<HomeVolumeUsage> homeVolumeUsage() const;
    // "used / total (percent%)", as the cockpit's storage block reads.
    static QString homeVolumeUsageText(const HomeVolumeUsage& usage);
    static CockpitColour storageUsageColour(double percent);
    QList<double> cockpitCpuSeries() const;
    static QList<double> cockpitCpuSeries(const QList<double>& loads, qint64 activeProcessors);
    qint64 pendingUpdateCount() const;
    qint64 permissionsToFixCount() const;
    QList<CockpitInventoryLine> inventoryLines() const;
    QList<CockpitAlertLine> alertLines() const;
    std::optional<QString> errorAlertText() const; // nothing while the last error is "Aucune"
    QStringList journalLines() const;
    QList<CockpitRecommendation> cockpitRecommendations() const;
    QList<CockpitQuickActionTile> quickActionTiles() const;
    void deepSearchQuickAction();
    void updateScanQuickAction();
    void storageScanQuickAction();
    void startupQuickAction();
    void appsQuickAction();
    void permissionsQuickAction();
    void cleaningQuickAction();

    // Console.
    QStringList liveActivityLines() const;
    void setCliInput(const QString& text);
    void submitCLIInput();
    // Console: dispatcher, ELIZA and the chat model, ping, the format prank.
    void appendCLILine(const QString& line);
    void runCLICommand(const QString& command);
    static QString elizaLocalReply(const QString& input);
    QCoro::Task<> runElizaAIExchange(QString line);
    bool announceElizaAIRequest(const QString& line, bool hasKey); // true when a request follows
    // The key goes into the Authorization header and nowhere else.
    QCoro::Task<ElizaChatOutcome> requestElizaReply(QString line, QString key);
    void showElizaAIReply(const QString& reply);
    void showElizaAIFailure(const QString& input, const QString& errorText);
    QCoro::Task<> runPing();
    void triggerFormatPanic();
    QCoro::Task<> runFormatPanicCountdown(TaskHandlePtr handle);

    // Options: setting rows, the chat model's key, the floppy dump, the donation panel. Each row reports in
    // settingsStatus.
    void setLaunchAtLogin(bool enabled);
    void launchAtLoginRowAction(); // posts setLaunchAtLogin with the negation of the flag as read when it runs
    void toggleHideDockIcon();
    void toggleMenuBarIcon();
    void toggleAutoUpdateScan();
    void cycleAutoUpdateScanInterval();
    void toggleRetroNotifications();
    void toggleElizaChatGPT();
    void setOpenAIModel(const QString& model);
    QString autoUpdateScanIntervalLabel() const;
    static QString autoUpdateScanIntervalLabel(qint64 minutes);
    static qint64 nextAutoUpdateScanInterval(qint64 minutes);
    QCoro::Task<QString> openAIAPIKey() const; // the empty text when there is none
    void setOpenAIAPIKey(const QString& key);  // the empty text removes it
    void setFloppyDumpExportText(const QString& text);
    void setFloppyDumpImportText(const QString& text);
    void exportFloppyDump();
    void copyFloppyDump();
    void restoreFromFloppyDump();
    QString supportStatusText() const;
    bool donationPageOpened() const;
    void presentDonationPanel();
    void dismissDonationPanel();
    bool openDonationPage(); // false when the configured address is no https address: nothing opened or stored
    static std::shared_ptr<OpenAIKeyStore> makeOpenAIKeyStore(const Platform& platform);

Q_SIGNALS:
    void changed(StateAreas areas);

private:
    friend struct RecordTestAccess; // tests seed state through it (tests/support)

    void markChanged(StateAreas areas);
    void settingWritten();
    // Emits the pending change now rather than at the end of the turn (tests, before a click or a check).
    void deliverPendingChanges();
    void runChangeHooks(StateAreas changedAreas);
    void startMalwareSignatureCount();
    QCoro::Task<> countMalwareSignatures(QString storedText);
    void play(RetroSound sound);
    // A loop handle the record cancels when it goes away, so no loop outlives it.
    TaskHandlePtr newTaskHandle();
    // Steps of the update scan; `pauseOwner` lets a cancelled automatic loop cut the closing pause short.
    QCoro::Task<> runUpdateScan(bool triggeredByAutoScan, TaskHandlePtr pauseOwner);
    QCoro::Task<> runUpdateScanProgressTicker(TaskHandlePtr ticker);
    void applyUpdateScanResult(const UpdateScanResult& result, bool triggeredByAutoScan);
    void clearCheckingUpdatesFlag();
    void reportStartupEditFailure(const QString& status, const QString& error);
    QCoro::Task<> readStorageScanProgress(TaskHandlePtr reader, std::shared_ptr<ScanProgress> progress,
                                          std::shared_ptr<std::stop_source> stop);

    Platform m_platform;
    AppUpdateController* m_updater = nullptr;
    BackgroundJobs m_jobs{this};
    WindowKeeper m_windowKeeper;
    MenuBarStatusController m_menuBar;
    StateAreas m_pendingAreas;
    // Told of every change as it is marked, before the coalesced signal (tests watch passing states with it).
    std::function<void(StateAreas)> m_markObserver;
    bool m_observedScanningStorage = false;
    bool m_observedCleaningNow = false;
    bool m_bootAnnounced = false;

    ShellState m_shell;
    SettingsState m_settings;
    UpdatesState m_updates;
    AppsState m_apps;
    StartupState m_startup;
    StorageState m_storage;
    DeepSearchState m_deepSearch;
    CleaningState m_cleaning;
    TelemetryState m_telemetry;
    ConsoleState m_console;

    std::unique_ptr<QObject> m_keyMonitor;
    TaskHandlePtr m_autoUpdateScanTask;
    TaskHandlePtr m_driveAcousticsTask;
    TaskHandlePtr m_memorySamplerTask;
    TaskHandlePtr m_telemetrySamplerTask;
    TaskHandlePtr m_formatPanicTask;
    std::vector<std::weak_ptr<TaskHandle>> m_loops;
    // Made with the record: it moves a key still found in the defaults into the credential store.
    std::shared_ptr<OpenAIKeyStore> m_openAIKey = makeOpenAIKeyStore(m_platform);
};
