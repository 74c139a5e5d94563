#pragma once

#include "app/ControlTheme.h"
#include "app/MissionEvent.h"
#include "app/SidebarSection.h"
#include "apps/InstalledApp.h"
#include "apps/PermissionCheck.h"
#include "apps/StartupItem.h"
#include "disk/CleaningRecords.h"
#include "disk/MalwareFinding.h"
#include "disk/StorageRecords.h"
#include "platform/Platform.h"
#include "platform/TaskHandle.h"
#include "telemetry/MacHealthSignals.h"
#include "updates/UpdateRecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>

class AppUpdateController;
class QProcess;

// The main window's state record. Every property is a plain member, grouped by the area that writes it; the
// operations of each area are defined in that area's folder. State changes on the main thread only; after a
// change call markChanged(), and the record emits one coalesced changed() per event-loop turn.
class ContentView final : public QObject {
    Q_OBJECT
public:
    explicit ContentView(Platform platform, AppUpdateController* updater = nullptr, QObject* parent = nullptr);
    ~ContentView() override;

    const Platform& platform() const { return m_platform; }
    void markChanged();

    // ---------------------------------------------------------------- shell
    AppUpdateController* updater = nullptr;
    SidebarSection selectedSection() const { return m_selectedSection; }
    const QList<MissionEvent>& missionEvents() const { return m_missionEvents; }
    const QStringList& systemLogs() const { return m_systemLogs; }
    double matrixLastActionTime() const { return m_matrixLastActionTime; }
    bool showHelpPanel = true;
    bool cockpitUserScrolling = false;
    QString settingsStatus;
    QString floppyDumpExportText;
    QString floppyDumpImportText;
    bool showingDonationPanel = false;
    QString openAIAPIKey;   // lives in the credential store, never in the defaults file

    // Defaults-backed properties: reads fall back to the default, writes store at once.
    QString selectedThemeRaw() const;
    void setSelectedThemeRaw(const QString& value);
    QString startupScanHistoryRaw() const;
    void setStartupScanHistoryRaw(const QString& value);
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool value);
    bool hideDockIcon() const;
    void setHideDockIcon(bool value);
    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool value);
    bool autoUpdateScanEnabled() const;
    void setAutoUpdateScanEnabled(bool value);
    qint64 autoUpdateScanIntervalMinutes() const;
    void setAutoUpdateScanIntervalMinutes(qint64 value);
    bool useChatGPTForEliza() const;
    void setUseChatGPTForEliza(bool value);
    QString openAIModel() const;
    void setOpenAIModel(const QString& value);
    bool retroNotificationsEnabled() const;
    void setRetroNotificationsEnabled(bool value);
    QString menuBarPendingUpdatesJSON() const;
    void setMenuBarPendingUpdatesJSON(const QString& value);
    QString malwareSignaturesJSON() const;
    bool soundMuted() const;
    void setSoundMuted(bool value);

    QColor themeColor() const { return ControlThemes::accentFor(selectedThemeRaw()); }

    // ---------------------------------------------------------------- applications, startup, permissions
    qint64 startupItemsEnabled = 17;
    double appFootprintGB = 206.4;
    QList<InstalledApp> installedApps;
    QString uninstallSearch;
    bool isLoadingInstalledApps = false;
    QSet<QUuid> selectedAppIDs;
    QList<QUuid> pendingUninstallIDs;
    QSet<QUuid> shreddingAppIDs;
    QHash<QUuid, double> shreddingSweepByID;
    bool isUninstallingSelection = false;
    QString uninstallStatus;
    QHash<QUuid, QList<AppFileEntry>> selectedAppFilesByID;
    QSet<QUuid> loadingFilesForAppIDs;
    QHash<QUuid, double> fileScanProgressByAppID;
    QSet<QUuid> fileScanTimedOutByAppID;
    std::optional<QUuid> selectedAppForDeepScanID;
    QHash<QUuid, QList<LiveScanRow>> liveScanRowsByAppID;
    QList<StartupItem> startupItems;
    bool isLoadingStartupItems = false;
    QString startupStatus;
    const QList<PermissionCheck>& permissionChecks() const { return m_permissionChecks; }
    bool adminSessionEnabled = false;
    QString adminSessionStatus;
    QString lastErrorText = QStringLiteral("Aucune");
    bool isBatchResidualScanRunning = false;
    QString startupAverageText = QStringLiteral("N/A (historique insuffisant)");
    // One startup-scan duration per local day (the day's last scan), stored as JSON in startupScanHistoryRaw.
    struct StartupScanSample {
        QString dayKey;   // the instant the local day began, ISO 8601 in UTC
        double durationSeconds = 0;
    };

    // ---------------------------------------------------------------- software updates
    QList<UpdateSource> updateSources;
    QList<UpdateCandidate> updateCatalog;
    bool isCheckingUpdates = false;
    double updateScanProgress = 0;
    QString lastUpdateCheckSummary;
    const TaskHandlePtr& autoUpdateScanTask() const { return m_autoUpdateScanTask; }

    // ---------------------------------------------------------------- storage, deep search, cleaning
    QString storageStatus;
    QList<StorageDisk> storageDisks;
    std::optional<QString> selectedStorageDiskID;
    QList<StorageFileHit> storageLargestFiles;
    QList<StorageCluster> storageClusters;
    bool isScanningStorage = false;
    double storageScanProgress = 0;
    double storageClusterProgress = 0;
    StorageSortMode storageSortMode = StorageSortMode::size;
    bool storageSortAscending = false;
    QString storageCurrentPath = QStringLiteral("-");
    bool storageFindDuplicates = false;
    QList<StorageDuplicateGroup> storageDuplicateGroups;
    QList<QDateTime> storagePanicTapTimestamps;
    TaskHandlePtr driveAcousticsTask;
    QList<QDateTime> driveReadEventTimestamps;
    QList<CleaningTarget> cleaningTargets;
    bool isScanningCleaning = false;
    bool isCleaningNow = false;
    QString cleaningStatus;
    quint64 cleaningLastFreedBytes = 0;
    double cleaningProgress = 0;
    QString cleaningCurrentTargetTitle = QStringLiteral("-");
    QString cleaningCurrentPath = QStringLiteral("-");
    std::map<CleaningTargetKind, CleaningRunState> cleaningRunStateByKind;
    QStringList cleaningDeletedFilesLog;
    std::set<CleaningTargetKind> cleaningSelectedKinds;
    QString malwareStatus;
    bool isScanningMalware = false;
    double malwareScanProgress = 0;
    QString malwareCurrentPath = QStringLiteral("-");
    QString deepFileSearchQuery;
    std::optional<QString> selectedMalwareDiskID;
    QList<MalwareFinding> malwareFindings;
    QHash<QUuid, QDateTime> detectionPulseByID;

    // ---------------------------------------------------------------- telemetry
    qint64 healthScore = 72;
    double cacheToCleanGB = 14.6;
    MacHealthSignals healthSignals;
    double memoryUsagePercent = 0;
    QList<double> memoryUsageHistory;
    TaskHandlePtr memorySamplerTask;
    QList<double> cpuLoadHistory;
    QList<double> diskWriteHistoryMBps;
    QList<double> diskReadHistoryMBps;
    QString thermalStatusText = QStringLiteral("N/A");
    QString diskActivityText = QStringLiteral("Mode léger (désactivé)");
    QString batteryStatusText = QStringLiteral("N/A");
    QStringList topProcesses;
    QStringList heaviestFolders;
    TaskHandlePtr telemetrySamplerTask;

    // ---------------------------------------------------------------- console
    QString cliInput;
    QStringList cliHistory = {QStringLiteral("CLI prête. Tape `help`.")};
    bool cliElizaMode = false;
    bool cliMatrixFullscreen = false;
    bool isFormatPanicActive() const { return m_isFormatPanicActive; }
    bool isFormatPanicRevealSafe() const { return m_isFormatPanicRevealSafe; }
    qint64 formatPanicCountdown() const { return m_formatPanicCountdown; }
    bool formatPanicFlashOn() const { return m_formatPanicFlashOn; }
    const TaskHandlePtr& formatPanicTask() const { return m_formatPanicTask; }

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
    static bool claimsKey(int key);   // Qt key code
    bool handleKeyDown(int key);      // runs the key's action; false when the key is not a shortcut
    void toggleHelpPanel();
    void runSectionMainAction();      // key R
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
    QCoro::Task<ResidualScanResult> performResidualScanWithTimeout(QUuid appID, InstalledApp app,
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
    QList<StartupScanSample> loadStartupScanHistory() const;
    void saveStartupScanHistory(const QList<StartupScanSample>& samples);
    void recordStartupScanSample(double durationSeconds);
    static QString startupAppName(const StartupItem& item);
    void refreshPermissionChecks();

    // Software updates.
    QCoro::Task<> performUpdateScan(bool triggeredByAutoScan);
    void configureAutoUpdateScanTask();
    QCoro::Task<> autoUpdateScanLoop(TaskHandlePtr handle);
    void cancelAutoUpdateScanTask();
    QCoro::Task<> updateScanAction();
    void storePendingUpdatesForMenuBar();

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
    void beginStorageScan(const StorageDisk& disk);
    void applyStorageScanProgress(double fraction, const QString& path);
    void finishStorageScan(const StorageScanResult& result);
    void registerDriveReadEvents(int count);
    void startDriveAcousticsIfNeeded();
    QCoro::Task<> driveAcousticsLoop(TaskHandlePtr handle);
    double driveAcousticsPassInterval();   // drops events older than 1 s, then the pause after this noise
    static double driveNoiseIntervalSeconds(qint64 recentEvents);

    // Telemetry.
    void startMemorySampler();
    void startTelemetrySampler();
    QCoro::Task<> refreshHealthScoreFromSystem();
    // Blocks the calling thread until the started child ends or the timeout (whole seconds) passes.
    static bool waitForExit(QProcess& process, qint64 timeoutSeconds);

    // Console.
    QStringList liveActivityLines() const;
    void submitCLIInput();

Q_SIGNALS:
    void changed();

private:
    void runChangeHooks();
    // Steps of the update scan; `pauseOwner` lets a cancelled automatic loop cut the closing pause short.
    QCoro::Task<> runUpdateScan(bool triggeredByAutoScan, TaskHandlePtr pauseOwner);
    QCoro::Task<> runUpdateScanProgressTicker(TaskHandlePtr ticker);
    void applyUpdateScanResult(const UpdateScanResult& result, bool triggeredByAutoScan);
    void clearCheckingUpdatesFlag();


    Platform m_platform;
    bool m_changePending = false;
    bool m_observedScanningStorage = false;
    bool m_observedCleaningNow = false;

    SidebarSection m_selectedSection = SidebarSection::dashboard;
    QList<MissionEvent> m_missionEvents;
    QStringList m_systemLogs;
    double m_matrixLastActionTime = 0;
    std::unique_ptr<QObject> m_keyMonitor;
    TaskHandlePtr m_autoUpdateScanTask;
    QList<PermissionCheck> m_permissionChecks;
    bool m_isFormatPanicActive = false;
    bool m_isFormatPanicRevealSafe = false;
    qint64 m_formatPanicCountdown = 5;
    bool m_formatPanicFlashOn = false;
    TaskHandlePtr m_formatPanicTask;
};
