/* Puts a certificate authority (a DER file) into the current user's root store of the
 * prefix it runs in, as an administrator or a company policy would put a root there.
 * Usage: trustca.exe <authority.der>. Exit code 0 when the store holds it afterwards. */
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fputs("usage: trustca <authority.der>\n", stderr);
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fwprintf(stderr, L"cannot open %ls\n", argv[1]);
    return 1;
  }
  static BYTE der[65536];
  DWORD size = 0;
  const BOOL read = ReadFile(file, der, sizeof der, &size, NULL);
  CloseHandle(file);
  if (!read || size == 0 || size == sizeof der) {
    fputs("not a certificate file of a sensible size\n", stderr);
    return 1;
  }
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!store) {
    fprintf(stderr, "cannot open the user's root store: %lu\n", GetLastError());
    return 1;
  }
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, NULL);
  if (!added) fprintf(stderr, "cannot add the authority: %lu\n", GetLastError());
  CertCloseStore(store, 0);
  return added ? 0 : 1;
}
