"""Which of three things an outcome tells the program.

The gateway accepted the message, nothing was sent, or the request went out and no
whole reply came back (a blind retry may deliver the message twice). The one place
of this rule in the Python package: the package README's outcome table says which
texts are which.
"""
ACCEPTED = "accepted"
NOT_SENT = "not sent"
MAY_HAVE_BEEN_SENT = "may have been sent"

# The texts given after the request went out and before a whole reply came.
_MAY_HAVE_BEEN_SENT_TEXTS = frozenset({
    "regSMS.Mivora: Read timed out.",
    "regSMS.Mivora: TLS: the connection was cut before the reply ended.",
    "regSMS.Mivora: Connection Closed Gracefully.",
})
_RESET_BY_PEER = "regSMS.Mivora: Socket Error # 10054"


def outcome_class(result, text):
    if result == 1:
        return ACCEPTED
    if text in _MAY_HAVE_BEEN_SENT_TEXTS or text.startswith(_RESET_BY_PEER):
        return MAY_HAVE_BEEN_SENT
    return NOT_SENT
