/* The C interface of the extraction engine module ("DelZip179.dll"), shared by the module
 * and the zip component that loads it. Plain C types only, so that either side may be
 * rebuilt on its own; nothing is shown to the user by the engine, everything is reported. */
#ifndef SETUP_ENGINE_DELZIPENGINE_H
#define SETUP_ENGINE_DELZIPENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DZ_ENGINE_FILE_NAME "DelZip179.dll"
#define DZ_ENGINE_VERSION 179

/* Error codes are 32 bits: the lowest 8 bits say what went wrong (the short code), bits 8
 * to 15 carry the archive library's own error number and bits 16 to 30 the system's error
 * number when one of them was involved. 0 means no error. */
enum {
  DZ_ERR_OPEN_ARCHIVE = 1, /* the archive cannot be opened or is not a ZIP archive */
  DZ_ERR_NO_FOLDER = 2,    /* the extraction folder does not exist */
  DZ_ERR_UNSAFE_NAME = 3,  /* an entry's name leads outside the extraction folder */
  DZ_ERR_PASSWORD = 4,     /* no password opened an encrypted entry */
  DZ_ERR_READ_ENTRY = 5,   /* an entry's data is damaged or cannot be decoded */
  DZ_ERR_WRITE = 6,        /* a folder or file cannot be created or written */
  DZ_ERR_UNSUPPORTED = 7,  /* compression or encryption method not supported */
  DZ_ERR_ABORTED = 8,      /* the caller asked to stop */
  DZ_ERR_INTERNAL = 9,     /* the engine ran out of memory or met an unforeseen fault */
  /* Found by the loader before the engine runs. */
  DZ_ERR_ENGINE_LOAD = 10,    /* the module cannot be loaded or lacks an entry point */
  DZ_ERR_ENGINE_VERSION = 11, /* the module reports a version the loader does not accept */
  DZ_ERR_ENGINE_DIGEST = 12   /* the module's contents are not those the loader expects */
};

#define DZ_SHORT_CODE(code) ((code)&0xFF)

/* Extraction options. */
enum {
  DZ_OPT_DIR_NAMES = 1, /* follow the folder names stored in the archive */
  DZ_OPT_OVERWRITE = 2, /* replace existing files; otherwise they are passed over */
  DZ_OPT_KEEP_FILE = 4  /* keep_path is set: no entry may replace that file (see below) */
};

/* Reports from the engine. Each returns 0 to let the engine go on; any other value stops
 * the operation, which then returns DZ_ERR_ABORTED without further reports. Any member may
 * be NULL. */
typedef struct dz_callbacks {
  void* context;
  /* The total number of bytes the operation will write; may be announced again. */
  int (*total)(void* context, uint64_t total_bytes);
  /* Bytes processed so far, against the last announced total. */
  int (*progress)(void* context, uint64_t done_bytes);
  /* An entry listed or about to be extracted; the name as stored in the archive. */
  int (*entry)(void* context, const char* name, uint64_t size);
  /* An error with its code and a message in the engine's own words. */
  int (*message)(void* context, int32_t code, const char* text);
  /* An entry passed over because of an error. */
  int (*skipped)(void* context, int32_t code, const char* name);
  /* The given password did not open an entry: returns 1 with a further password written
   * into buffer (at most size bytes, NUL included), or 0 when there is none. */
  int (*password)(void* context, const char* name, char* buffer, size_t size);
  /* The end of an extraction of an archive that could be opened. */
  int (*end)(void* context);
} dz_callbacks;

typedef struct dz_extract_request {
  const char* archive_path;  /* native path of the archive */
  const char* archive_label; /* how messages name the archive */
  const char* base_dir;      /* native path of the existing extraction folder */
  const char* password;      /* for encrypted entries; may be NULL */
  uint32_t options;          /* DZ_OPT_* */
  /* Read only with DZ_OPT_KEEP_FILE, so that an engine or a caller built before it came
   * still agree on the layout. The native path of a file (the engine itself) that no entry
   * may write onto, whether it names the file exactly, in another case or through a link. */
  const char* keep_path;
} dz_extract_request;

/* The engine's version, DZ_ENGINE_VERSION for this module. */
typedef int32_t (*dz_version_fn)(void);
/* Reports every entry of the archive; returns 0 or the error code it reported. */
typedef int32_t (*dz_list_fn)(const char* archive_path, const char* archive_label,
                              const dz_callbacks* callbacks);
/* Extracts every entry; returns 0 or the code of the last error it reported. */
typedef int32_t (*dz_extract_fn)(const dz_extract_request* request, const dz_callbacks* callbacks);

#define DZ_VERSION_SYMBOL "dz_version"
#define DZ_LIST_SYMBOL "dz_list"
#define DZ_EXTRACT_SYMBOL "dz_extract"

#ifdef __cplusplus
}
#endif

#endif
