/* setupread SETTINGS_FILE [LINK_FILE]
 *
 * Reads an installation back the way the ordering program and the Windows shell do,
 * through Windows' own APIs: the settings file through the private profile API, the
 * data folder's marker file, the user's desktop folder, and the desktop shortcut
 * through the shell's link object. Prints one NAME=value line each, texts in the ANSI
 * code page exactly as the APIs return them, results of calls as HRESULTs in hex. */
#define COBJMACROS
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdio.h>
#include <windows.h>

static const char kMissing[] = "<missing>";

static void PrintSettings(const char* settingsFile) {
  char language[MAX_PATH];
  char data[MAX_PATH];
  GetPrivateProfileStringA("SETUP", "TAAL", kMissing, language, sizeof language, settingsFile);
  GetPrivateProfileStringA("SETUP", "DATA_DIRECTORY", kMissing, data, sizeof data,
                           settingsFile);
  printf("TAAL=%s\n", language);
  printf("DATA_DIRECTORY=%s\n", data);

  char marker[MAX_PATH + 16];
  snprintf(marker, sizeof marker, "%s\\WINKEL.DAT", data);
  const DWORD attributes = GetFileAttributesA(marker);
  const int found = strcmp(data, kMissing) != 0 && attributes != INVALID_FILE_ATTRIBUTES &&
                    !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  printf("WINKEL_DAT=%s\n", found ? "yes" : "no");
}

static void PrintDesktop(void) {
  char desktop[MAX_PATH] = "";
  const HRESULT hr = SHGetFolderPathA(NULL, CSIDL_DESKTOPDIRECTORY, NULL, 0, desktop);
  printf("DESKTOP=%s\n", SUCCEEDED(hr) ? desktop : kMissing);
}

static void PrintLink(const char* linkFile) {
  IShellLinkA* link = NULL;
  HRESULT hr = CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkA,
                                (void**)&link);
  printf("LINK_CREATE=0x%08lx\n", (unsigned long)hr);
  if (FAILED(hr)) return;

  IPersistFile* file = NULL;
  hr = IShellLinkA_QueryInterface(link, &IID_IPersistFile, (void**)&file);
  if (SUCCEEDED(hr)) {
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, linkFile, -1, wide, MAX_PATH) == 0)
      hr = HRESULT_FROM_WIN32(GetLastError());
    else
      hr = IPersistFile_Load(file, wide, STGM_READ);
    IPersistFile_Release(file);
  }
  printf("LINK_LOAD=0x%08lx\n", (unsigned long)hr);
  if (SUCCEEDED(hr)) {
    char text[INFOTIPSIZE];
    WIN32_FIND_DATAA found;
    int show = -1;
    WORD hotKey = 0xffff;
    if (FAILED(IShellLinkA_GetPath(link, text, MAX_PATH, &found, 0))) text[0] = '\0';
    printf("LINK_PATH=%s\n", text);
    if (FAILED(IShellLinkA_GetWorkingDirectory(link, text, MAX_PATH))) text[0] = '\0';
    printf("LINK_WORKING_DIRECTORY=%s\n", text);
    if (FAILED(IShellLinkA_GetDescription(link, text, INFOTIPSIZE))) text[0] = '\0';
    printf("LINK_DESCRIPTION=%s\n", text);
    if (FAILED(IShellLinkA_GetArguments(link, text, INFOTIPSIZE))) text[0] = '\0';
    printf("LINK_ARGUMENTS=%s\n", text);
    IShellLinkA_GetShowCmd(link, &show);
    printf("LINK_SHOW_COMMAND=%d\n", show);
    IShellLinkA_GetHotkey(link, &hotKey);
    printf("LINK_HOTKEY=0x%04x\n", hotKey);
    /* No window and at most five seconds: the high word of the flags is the time
     * allowed when SLR_NO_UI is given. */
    hr = IShellLinkA_Resolve(link, NULL, SLR_NO_UI | SLR_NOSEARCH | SLR_NOTRACK | (5000 << 16));
    printf("LINK_RESOLVE=0x%08lx\n", (unsigned long)hr);
  }
  IShellLinkA_Release(link);
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: setupread SETTINGS_FILE [LINK_FILE]\n");
    return 2;
  }
  /* The bytes as the APIs return them: no CR added before each newline. */
  _setmode(_fileno(stdout), _O_BINARY);
  PrintSettings(argv[1]);
  PrintDesktop();
  if (argc == 3) {
    if (FAILED(CoInitialize(NULL))) return 1;
    PrintLink(argv[2]);
    CoUninitialize();
  }
  fflush(stdout);
  return 0;
}
