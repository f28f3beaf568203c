/* The demo's stand-in for the ordering program. It does what the real one does first:
 * finds the settings file beside itself, reads the language and the data folder from
 * it through the private profile API, and looks for the shop file in that folder. It
 * tells the result on its console and in KORVANEMAIN.LOG beside itself, so that a
 * start without a console leaves a trace too. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0.0"
#endif

static const char kMissing[] = "<missing>";

/* Both to the console and to the log; the log gets Windows line ends. */
static void Say(FILE* log, const char* name, const char* value) {
  printf("%s=%s\n", name, value);
  if (log) fprintf(log, "%s=%s\r\n", name, value);
}

int main(void) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(NULL, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  char folder[MAX_PATH];
  strcpy(folder, program);
  *(strrchr(folder, '\\') + 1) = '\0';

  char settings[MAX_PATH + 16];
  char logName[MAX_PATH + 16];
  snprintf(settings, sizeof settings, "%sSETUP.INI", folder);
  snprintf(logName, sizeof logName, "%sKORVANEMAIN.LOG", folder);
  FILE* log = fopen(logName, "wb");

  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, current);
  char language[MAX_PATH];
  char data[MAX_PATH];
  GetPrivateProfileStringA("SETUP", "TAAL", kMissing, language, sizeof language, settings);
  GetPrivateProfileStringA("SETUP", "DATA_DIRECTORY", kMissing, data, sizeof data, settings);
  char shop[MAX_PATH + 16];
  snprintf(shop, sizeof shop, "%s\\WINKEL.DAT", data);
  const DWORD attributes = GetFileAttributesA(shop);
  const int found = strcmp(data, kMissing) != 0 && attributes != INVALID_FILE_ATTRIBUTES &&
                    !(attributes & FILE_ATTRIBUTE_DIRECTORY);

  Say(log, "KORVANE", KORVANE_VERSION);
  Say(log, "PROGRAM", program);
  Say(log, "CURRENT_FOLDER", current);
  Say(log, "SETTINGS", settings);
  Say(log, "TAAL", language);
  Say(log, "DATA_DIRECTORY", data);
  Say(log, "WINKEL_DAT", found ? "found" : "not found");
  if (log) fclose(log);
  return found ? 0 : 3;
}
