"""The --serve mode of the checking scripts the tests run per file: a test
program starts the script once and sends one request per line (fields
separated by tabs), instead of starting Python and pikepdf for every file.
Each answer is the script's output lines followed by END_OF_ANSWER
(script_server.h is the other end)."""
import sys

END_OF_ANSWER = "--end of answer--"


def serve(handle):
    """Answers every request line of standard input with handle(fields),
    a list of output lines; a failure of the handler is reported as a line,
    and the next request is still served."""
    for request in sys.stdin:
        fields = request.rstrip("\n").split("\t")
        try:
            lines = handle(fields)
        except Exception as error:  # a checker fault is a finding, not the end
            lines = ["checker failed: %r" % error]
        for line in lines:
            print(str(line).replace("\n", " "))
        print(END_OF_ANSWER, flush=True)
    return 0
