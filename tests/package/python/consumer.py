"""A program as a pip user writes it, run by the venv's Python with the installed wheel:
    consumer.py MESSAGE NUMBER...             one send per number, one line per outcome
    consumer.py --threads T N NUMBER MESSAGE  T threads sending N times each, then ending
Prints what the outcome says."""
import sys
import threading

import mivora

CLASS_NAMES = {mivora.ACCEPTED: "ACCEPTED", mivora.NOT_SENT: "NOT_SENT", mivora.MAYBE_SENT: "MAYBE_SENT"}


def main(arguments):
    if arguments[:1] == ["--threads"]:
        threads, times, number, message = int(arguments[1]), int(arguments[2]), arguments[3], arguments[4]
        accepted = []

        def worker():
            for _ in range(times):
                accepted.append(mivora.send(number, message).accepted)

        workers = [threading.Thread(target=worker) for _ in range(threads)]
        for thread in workers:
            thread.start()
        for thread in workers:
            thread.join()
        print("%d sends on %d threads: %d accepted" % (threads * times, threads, sum(accepted)))
        return 0
    message = arguments[0]
    for number in arguments[1:]:
        outcome = mivora.send(number, message)
        print("%s: accepted=%s class=%s text=%s" % (number, outcome.accepted, CLASS_NAMES[outcome.outcome_class],
                                                    outcome.text))
    return 0


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    sys.exit(main(sys.argv[1:]))
