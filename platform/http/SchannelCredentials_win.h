// How SChannel's credentials are asked for, decided at run time: SCH_CREDENTIALS, the
// only form in which Windows offers TLS 1.3 (Windows 10 1809 and later know it); where
// the system refuses that form, or takes it but ignores its TLS parameters and enables
// protocols older than TLS 1.2 (Wine 8), SCHANNEL_CRED with TLS 1.2 asked for explicitly.
#pragma once

#include <functional>

namespace setup {

enum class CredentialForm { kSchCredentials, kSchannelCredTls12 };

// The system's answer to one form: its status (0 when it gave credentials) and the
// protocols it enables for them (SP_PROT_* bits; 0 when it does not say).
struct CredentialAnswer {
  long status;
  unsigned long enabled;
};

struct CredentialChoice {
  CredentialForm form;
  CredentialAnswer answer;
};

// Asks acquire for each form in turn, newest first, until the system gives credentials
// that keep to TLS 1.2 and later; release drops credentials given but not kept.
CredentialChoice ChooseCredentials(const std::function<CredentialAnswer(CredentialForm)>& acquire,
                                   const std::function<void()>& release);

}  // namespace setup
