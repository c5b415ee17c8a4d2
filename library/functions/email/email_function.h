#pragma once
// EMAIL (244): sign on to a POP3 mailbox, list, read, save attachments of and delete its
// messages, sign off, and send messages over SMTP. Lists go through a string-list property
// of an object of the program's form (object and property named by operands 2 and 3).
//
// A server operand may carry its port after a colon ("host:2525"), for POP3 as for SMTP.
// Port 465 (SMTP) and 995 (POP3) are implicit TLS; on other ports TLS is taken when the
// server offers it, or insisted on with "Require TLS" in the e-mail settings.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerEmailFunction(core::Dispatch& tables);

// Signs off and forgets the message (program end, tests).
void resetEmailState();

}  // namespace qv::lang

// The mail part's entry: the family's registration.
extern "C" void qv7_mail_functions(qv::core::Dispatch& tables);
