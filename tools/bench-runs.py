#!/usr/bin/env python3
"""Runs a benchmark several times and prints each of its FIGURE lines once, every figure in it
as min/median/max over the runs and each goal as met or missed in how many runs.

    tools/bench-runs.py [-n RUNS] [-j PARALLEL] COMMAND [ARGS...]

for example, three runs at once on the cores kept for figures:

    taskset -c 4-7 tools/bench-runs.py -n 3 -j 3 \\
        tools/testenv.sh build/tests/bin/bench_ratelimits/bench_ratelimits

Each run's whole output goes to bench-run-N.log in the folder named by BENCH_RUNS_LOGS (default: a
new temporary folder, printed at the end)."""
import argparse, os, re, statistics, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

FIGURE = re.compile(r'FIGURE (.*)$')
# A figure is a number with a decimal point; whole numbers belong to the line's name.
TOKEN = re.compile(r'-?\d+\.\d+|goal (?:met|missed)')


def run(command, log):
    with open(log, 'w') as out:
        subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, check=False)
    with open(log) as f:
        return [m.group(1) for m in map(FIGURE.search, f) if m]


def shape(line):
    # The line without its figures and verdicts, which names it across runs.
    return '\0'.join(TOKEN.split(line))


def spread(values):
    if values[0].startswith('goal'):
        missed = values.count('goal missed')
        return 'goal met' if not missed else 'goal missed in %d of %d runs' % (missed, len(values))
    numbers = [float(v) for v in values]
    if min(numbers) == max(numbers):
        return values[0]
    return '/'.join('%g' % x for x in (min(numbers), statistics.median(numbers), max(numbers)))


def render(lines):
    text = TOKEN.split(lines[0])
    columns = zip(*(TOKEN.findall(line) for line in lines))
    out = text[0]
    for piece, values in zip(text[1:], columns):
        out += spread(list(values)) + piece
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('-n', type=int, default=3, help='runs (default 3)')
    parser.add_argument('-j', type=int, default=1, help='runs at the same time (default 1)')
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.command:
        parser.error('no benchmark to run')
    logs = os.environ.get('BENCH_RUNS_LOGS') or tempfile.mkdtemp(prefix='bench-runs.')
    os.makedirs(logs, exist_ok=True)
    paths = [os.path.join(logs, 'bench-run-%d.log' % (i + 1)) for i in range(args.n)]
    with ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        runs = list(pool.map(lambda p: run(args.command, p), paths))
    byshape = {}
    for lines in runs:
        for line in lines:
            byshape.setdefault(shape(line), []).append(line)
    for lines in byshape.values():
        note = '' if len(lines) == args.n else ' (in %d of %d runs)' % (len(lines), args.n)
        print('FIGURE %s%s' % (render(lines), note))
    print('logs in %s' % logs, file=sys.stderr)


if __name__ == '__main__':
    main()
