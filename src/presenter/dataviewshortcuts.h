#pragma once

#include "keyboardtargets.h"

// The data view's shortcut dispatch: the first built-in shortcut whose code is the pressed key
// together with its modifiers acts once on the presenters, or asks the view to open a drawer or
// popup. Runs before the keyboard handler for every press, automatic repeats included.
class DataViewShortcuts : public KeyboardTargets
{
    Q_OBJECT

public:
    explicit DataViewShortcuts(QObject *parent = nullptr);

    // True when a shortcut acted.
    bool handlePress(const Press &press);
    bool keyPressEvent(const QKeyEvent &event) { return handlePress(pressOf(event)); }
    Q_INVOKABLE bool keyPressed(QObject *event) { return handlePress(pressOf(event)); }

    // The choices of the page and workspace search popups.
    Q_INVOKABLE void addPageByShortName(const QString &tabName);
    Q_INVOKABLE void selectWorkspace(const QString &workspaceName);

signals:
    void fileManagementDrawToggleRequested();
    void measurementsDrawToggleRequested();
    void mathChannelSetupRequested();
    void pageSearchRequested();
    void workspaceSearchRequested();

private:
    enum class Action {
        FileDrawer,
        MeasurementsDrawer,
        MathSetup,
        CallLogsData,
        CallLayout,
        PageSearch,
        WorkspaceSearch,
        LayoutMode,
        ToggleAuxPage,
        OffsetToCursor,
        ToggleSection,
    };
    struct Row
    {
        const char *name;
        Action action;
        const char *method = nullptr;
        int layoutMode = 0;
    };
    static const Row kRows[];

    void act(const Row &row);
    void setOffsetToCursor();
};
