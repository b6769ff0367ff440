# Run at install time: writes the check service naming quorvane-cli under the prefix being
# installed to. That prefix is only known then: CPack installs with its own (/usr), which may
# differ from the one the build tree was configured with.
# Expects QV_SERVICE_IN, QV_SERVICE_OUT and QV_BINDIR (relative to the prefix, or absolute).
if(IS_ABSOLUTE "${QV_BINDIR}")
  set(QV_UNIT_BINDIR "${QV_BINDIR}")
else()
  set(QV_UNIT_BINDIR "${CMAKE_INSTALL_PREFIX}/${QV_BINDIR}")
endif()
configure_file("${QV_SERVICE_IN}" "${QV_SERVICE_OUT}" @ONLY)
