// Layout and workspace files: the first byte chooses which, the rest is the file, read by a
// window over the shipped pages. A layout that reads saves, and that file, read again and saved
// again, is the same bytes.
#include "fuzzsupport.h"

#include "datafolders.h"
#include "layoutpresenter.h"
#include "manualtime.h"
#include "savefailurenotices.h"
#include "settingspresenter.h"
#include "workspacemanager.h"

#include <memory>

namespace {

// One window for the process, as long-lived as the program's: every read starts from its pages.
struct Window
{
    Window() : layout(&settings, std::make_unique<ManualTimer>(&clock)), workspaces(&settings)
    {
        if (!workspaces.initialize())
            std::abort();
    }

    SettingsPresenter settings;
    ManualClock clock;
    LayoutPresenter layout;
    WorkspaceManager workspaces;
};

std::unique_ptr<Window> window;

QString scratch(const char *name)
{
    return FuzzSupport::scratchRoot() + QLatin1Char('/') + QLatin1String(name);
}

void layoutFile(const QByteArray &bytes)
{
    FuzzSupport::writeFile(scratch("input.json"), bytes);
    window->layout.closeAllPages();
    if (!window->layout.loadLayoutFile(scratch("input.json")))
        return;
    FuzzSupport::require(window->layout.saveLayoutFile(scratch("first.json")), "a read layout saves");
    window->layout.closeAllPages();
    FuzzSupport::require(window->layout.loadLayoutFile(scratch("first.json")), "a saved layout reads");
    FuzzSupport::require(window->layout.saveLayoutFile(scratch("second.json")), "a reread layout saves");
    FuzzSupport::require(FuzzSupport::readFile(scratch("first.json")) == FuzzSupport::readFile(scratch("second.json")),
                         "a saved layout reads and saves as the same bytes");
}

void workspaceFile(const QByteArray &bytes)
{
    const QString name = QStringLiteral("fuzz");
    const QString path = window->workspaces.workspaceLayoutPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    FuzzSupport::writeFile(path, bytes);
    WorkspaceRecord record;
    const bool reads = window->workspaces.readWorkspace(name, record);
    if (!window->workspaces.loadWorkspace(name, &window->layout)) {
        FuzzSupport::require(FuzzSupport::readFile(path) == bytes, "a refused workspace is left as it was");
        return;
    }
    FuzzSupport::require(reads, "a workspace that loads reads");
    FuzzSupport::require(window->workspaces.saveWorkspace(name, &window->layout), "a loaded workspace saves");
    const QByteArray first = FuzzSupport::readFile(path);
    FuzzSupport::require(window->workspaces.loadWorkspace(name, &window->layout), "a saved workspace loads");
    FuzzSupport::require(window->workspaces.saveWorkspace(name, &window->layout), "a reloaded workspace saves");
    FuzzSupport::require(FuzzSupport::readFile(path) == first, "a saved workspace loads and saves as the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The window's presenters are a GUI application's.
    FuzzSupport::initialise(true);
    QDir().mkpath(FuzzSupport::scratchRoot());
    // The window's pages folder starts as a first start's: the shipped pages.
    setShippedDataFolder(QStringLiteral(PELLARIS_SHIPPED_DIR));
    // The window saves as it goes, at exit too: the notices it reports to are made first, so that
    // they are destroyed after it.
    SaveFailureNotices::instance();
    window = std::make_unique<Window>();
    std::atexit([] { window.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = FuzzSupport::bytes(data, size, 1);
    if (data[0] & 1)
        workspaceFile(bytes);
    else
        layoutFile(bytes);
    return 0;
}
