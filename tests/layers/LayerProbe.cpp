// Built once per layer and sub-layer: which libraries' headers it can include. The program's own
// folder (app) is never visible to a library. A wrong answer stops the build.
#if __has_include("text/QvError.h") != QV_SEES_TEXT
#error "text/ visible against the layering"
#endif
#if __has_include("store/settings/Settings.h") != QV_SEES_STORE_SETTINGS
#error "store/settings/ visible against the layering"
#endif
#if __has_include("store/table/PartnerTable.h") != QV_SEES_STORE_TABLE
#error "store/table/ visible against the layering"
#endif
#if __has_include("store/history/CheckHistory.h") != QV_SEES_STORE_HISTORY
#error "store/history/ visible against the layering"
#endif
#if __has_include("store/csv/PartnerCsv.h") != QV_SEES_STORE_CSV
#error "store/csv/ visible against the layering"
#endif
#if __has_include("checker/fetch/ConcurrentFetcher.h") != QV_SEES_CHECKER_FETCH
#error "checker/fetch/ visible against the layering"
#endif
#if __has_include("checker/page/PageLinks.h") != QV_SEES_CHECKER_PAGE
#error "checker/page/ visible against the layering"
#endif
#if __has_include("checker/render/PageRenderer.h") != QV_SEES_CHECKER_RENDER
#error "checker/render/ visible against the layering"
#endif
#if __has_include("checker/run/CheckRun.h") != QV_SEES_CHECKER_RUN
#error "checker/run/ visible against the layering"
#endif
#if __has_include("checker/find/SiteSearch.h") != QV_SEES_CHECKER_FIND
#error "checker/find/ visible against the layering"
#endif
#if __has_include("widgets/DBEdit.h") != QV_SEES_WIDGETS
#error "widgets/ visible against the layering"
#endif
#if __has_include("ui/QuorvaneUnit.h") != QV_SEES_UI
#error "ui/ visible against the layering"
#endif
#if __has_include("cli/CliTool.h") != QV_SEES_CLI
#error "cli/ visible against the layering"
#endif
#if __has_include("app/SingleInstanceGuard.h")
#error "app/ visible to a library"
#endif
