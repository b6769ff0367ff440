// Built once per layer: which layers' headers the layer can include. The program's own folder
// (app) is never visible to a library. A wrong answer stops the build.
#if __has_include("text/QvError.h") != QV_SEES_TEXT
#error "text/ visible against the layering"
#endif
#if __has_include("store/PartnerTable.h") != QV_SEES_STORE
#error "store/ visible against the layering"
#endif
#if __has_include("checker/CheckRun.h") != QV_SEES_CHECKER
#error "checker/ visible against the layering"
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
