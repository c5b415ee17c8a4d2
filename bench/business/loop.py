# The business loop and its parts in Python 3: the same work per iteration as the run time's
# programs, the same check values printed at the end.
#   python3 loop.py loop|arith|strings|array|calls LOOPS
import sys

part, loops = sys.argv[1], int(sys.argv[2])


def price(p):
    return p * 1.25 + 3


def code_of(k):
    return "C" + ("%4d" % k).lstrip(" ")


def loop():
    sums = [0.0] * 101
    total, cnt, x, hits, name = 0.0, 0, 0.0, 0, ""

    def addtotal():
        nonlocal total, cnt
        total += x
        cnt += 1

    for i in range(1, loops + 1):
        k = i % 100 + 1
        x = price(i)
        sums[k] = sums[k] + x
        code = code_of(k)
        name = "cust-".upper() + code + " " + "ABCDEFGHIJ"[i % 10:i % 10 + 3]
        if name.find("C4") + 1 > 0:
            hits += 1
        addtotal()
    return [total, hits, cnt, sums[1], sums[100], name]


def arith():
    total, hits = 0.0, 0
    for i in range(1, loops + 1):
        k = i % 100 + 1
        x = i * 1.25 + 3
        total = total + x
        hits = hits + k
    return [total, hits]


def strings():
    hits, name = 0, ""
    for i in range(1, loops + 1):
        k = i % 100 + 1
        code = code_of(k)
        name = "cust-".upper() + code + " " + "ABCDEFGHIJ"[i % 10:i % 10 + 3]
        if name.find("C4") + 1 > 0:
            hits += 1
    return [hits, name]


def array():
    sums, x = [0.0] * 101, 1.25
    for i in range(1, loops + 1):
        k = i % 100 + 1
        sums[k] = sums[k] + x
    return [sums[1], sums[100]]


def calls():
    total, cnt, x = 0.0, 0, 0.0

    def addtotal():
        nonlocal total, cnt
        total += x
        cnt += 1

    for i in range(1, loops + 1):
        x = price(i)
        addtotal()
    return [total, cnt]


for v in {"loop": loop, "arith": arith, "strings": strings, "array": array, "calls": calls}[part]():
    print("%.2f" % v if isinstance(v, (int, float)) else v)
