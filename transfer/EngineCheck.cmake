# The check of the downloaded extraction engine against the build's engine digest.
setup_library(setup_engine_check
  SOURCES EngineCheck.cpp
  LINK setup_digest setup_web_page_hint setup_log setup_base
)
