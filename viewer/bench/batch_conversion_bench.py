#!/usr/bin/python3
"""Whole-archive conversion: `kalvex /CONVERT` with one worker against one per core, in turns
(best of ROUNDS each), and the same drawings through a one-node Slurm against the local
parallel run. Drawings: COUNT copies of generated DXF drawings of a spread of sizes (10 KB to
5 MB, log-spaced) plus the fixture drawings. Prints times, the ratios, the peak memory of the
largest single process and the machine's load, and the machine's own ceiling on the speed-up
(copies of one drawing converted alone and all at once); exits 1 when parallel is under 5x one
worker (with 8 or more cores) or Slurm takes over 1.3x the local parallel run, and at once when
any run exits otherwise than 0 or converts fewer drawings than its set holds: a run that failed
fast is no fast run. The set converts whole: fixture DWGs older than R13 (which the reader
refuses) and drawings whose output an earlier drawing of the set makes (a DWG's DXF twin, which
the run would refuse as a conflict) are left out of it.

usage: batch_conversion_bench.py BIN_DIR FIXTURE_DIR [COUNT] [ROUNDS] [--no-slurm]
"""
import os, resource, shutil, subprocess, sys, tempfile, time

import ezdxf

bin_dir, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
rest = [a for a in sys.argv[3:] if not a.startswith("--")]
count = int(rest[0]) if rest else 1000
rounds = int(rest[1]) if len(rest) > 1 else 2
use_slurm = "--no-slurm" not in sys.argv
here = os.path.dirname(os.path.abspath(__file__))
cores = len(os.sched_getaffinity(0))


def drawing_of_size(path, target):
    """A drawing of 3D faces and lines, grown until its file reaches about `target` bytes."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    n = max(1, target // 420)
    for i in range(n):
        x, y = i % 300, i // 300
        msp.add_3dface([(x, y, 0), (x + 1, y, 0), (x + 1, y + 1, 1), (x, y + 1, 1)])
        msp.add_line((x, y, 0), (x + 1, y + 1, 1))
    doc.saveas(path)


def peak_children_mb():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0


class RunFailed(Exception):
    pass


# DWG releases the reader takes: R13 (AC1012) on.
READ_DWG = ("AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032")


def fixture_set(fixtures):
    """The fixture drawings the run converts whole, in the run's match order (names sorted), and
    those left out with why."""
    paths = sorted((name, os.path.join(fixtures, sub, name))
                   for sub in ("dxf", "dwg", "sat") for name in os.listdir(os.path.join(fixtures, sub)))
    kept, left_out, outputs = [], [], set()
    for name, path in paths:
        output = os.path.splitext(name)[0] + ".qmx"
        if name.lower().endswith(".dwg"):
            with open(path, "rb") as f:
                release = f.read(6).decode("latin-1")
            if release not in READ_DWG:
                left_out.append("%s (DWG %s, older than R13)" % (name, release))
                continue
        if output in outputs:
            left_out.append("%s (its output is an earlier drawing's)" % name)
            continue
        outputs.add(output)
        kept.append(path)
    return kept, left_out


def run(args, cwd, env, expected):
    """Runs a conversion and checks it: exit code 0, and `expected` drawings converted (by the
    log and by the outputs in `cwd`)."""
    start = time.monotonic()
    done = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    log_path = os.path.join(cwd, "ConvertToQMX.log")
    log = open(log_path, "rb").read().decode("latin-1") if os.path.exists(log_path) else ""
    converted = log.count("...Succesfully Converted to  ")
    outputs = len([n for n in os.listdir(cwd) if n.endswith(".qmx")])
    if done.returncode != 0 or converted != expected or outputs != expected:
        failures = [l for l in log.split("\n") if l.startswith("Converting ")
                    and "...Succesfully Converted to  " not in l]
        raise RunFailed("%s: exit code %d, %d of %d drawings converted, %d outputs%s%s" % (
            " ".join(args[:4]), done.returncode, converted, expected, outputs,
            "".join("\n  " + l for l in failures[:10]),
            "\n  stderr: " + done.stderr.decode("latin-1")[-2000:] if done.stderr else ""))
    return elapsed


def main():
    work = tempfile.mkdtemp(prefix="kx-batch-bench-")
    env = dict(os.environ, KALVEX_REGISTRY_DIR=os.path.join(work, "registry"),
               XDG_CONFIG_HOME=os.path.join(work, "config"), QT_QPA_PLATFORM="offscreen")
    slurm_dir = os.path.join(work, "slurm")
    try:
        for lib in ("libnodara.so", "Translators/libdrafton.so"):
            subprocess.run([os.path.join(bin_dir, "kalvex-regsvr"), "-s",
                            os.path.join(bin_dir, lib)], env=env, check=True)
        src = os.path.join(work, "src")
        os.makedirs(src)
        templates = []
        for k in range(10):
            size = int(10e3 * (5e6 / 10e3) ** (k / 9))
            path = os.path.join(work, "t%d.dxf" % k)
            drawing_of_size(path, size)
            templates.append(path)
        # Small drawings are common and large ones rare: sizes spread log-uniformly.
        for i in range(count):
            shutil.copy(templates[i % len(templates)], os.path.join(src, "g%05d.dxf" % i))
        kept, left_out = fixture_set(fixtures)
        for path in kept:
            shutil.copy(path, os.path.join(src, os.path.basename(path)))
        print("fixtures left out, as the run would not convert them: %d" % len(left_out))
        for why in left_out:
            print("  " + why)
        total = sum(os.path.getsize(os.path.join(src, n)) for n in os.listdir(src))
        files = len(os.listdir(src))
        print("drawings: %d, %.0f MB, cores available: %d" % (files, total / 1e6, cores))
        kalvex = os.path.join(bin_dir, "kalvex")
        pattern = os.path.join(src, "*")

        def local(jobs):
            out = tempfile.mkdtemp(dir=work)
            t = run([kalvex, "/CONVERT", "/JOBS", str(jobs), pattern], out, env, files)
            shutil.rmtree(out)
            return t

        def slurm(jobs):
            out = tempfile.mkdtemp(dir=work)
            shard = max(1, -(-files // cores))  # one shard per core, not one more
            t = run([os.path.join(bin_dir, "kalvex-slurm-convert"), "--shard-size", str(shard),
                     "--jobs", "1", "--wait", pattern], out, env, files)
            shutil.rmtree(out)
            return t

        if use_slurm:
            started = subprocess.run(["bash", os.path.join(here, "../../integration/OneNodeSlurm.sh"),
                                      "start", slurm_dir], capture_output=True, text=True)
            if started.returncode != 0:
                print("Slurm: cannot start here: " + started.stderr.strip())
                use = False
            else:
                env["SLURM_CONF"] = started.stdout.strip()
                use = True
        else:
            use = False
        def floor():
            """The machine's own ceiling on the speed-up: the largest generated drawing converted
            alone, then `cores` copies of it at once, each by its own process in a folder of its
            own. The work is the same and independent, so what the copies lose to each other is
            the machine's (memory, fresh pages, the disk), not the batch's."""
            dirs = []
            for k in range(cores):
                d = tempfile.mkdtemp(dir=work)
                shutil.copy(templates[-1], os.path.join(d, "f.dxf"))
                dirs.append(d)

            def start(d):
                for n in os.listdir(d):
                    if os.path.isdir(os.path.join(d, n)):
                        shutil.rmtree(os.path.join(d, n))
                    elif n != "f.dxf":
                        os.remove(os.path.join(d, n))
                return subprocess.Popen([kalvex, "/CONVERT", "/JOBS", "1", os.path.join(d, "f.dxf")],
                                        cwd=d, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
            def check(process, d):
                if process.wait() != 0 or not os.path.exists(os.path.join(d, "f.qmx")):
                    raise RunFailed("the ceiling's conversion in %s: exit code %d"
                                    % (d, process.returncode))

            alone, together = [], []
            for _ in range(3):
                t = time.monotonic()
                check(start(dirs[0]), dirs[0])
                alone.append(time.monotonic() - t)
                t = time.monotonic()
                for p, d in [(start(d), d) for d in dirs]:
                    check(p, d)
                together.append(time.monotonic() - t)
            for d in dirs:
                shutil.rmtree(d)
            return min(alone), min(together)

        one, many, cluster = [], [], []
        for r in range(rounds):
            print("round %d, load %s" % (r + 1, " ".join(open("/proc/loadavg").read().split()[:3])),
                  flush=True)
            one.append(local(1))
            many.append(local(cores))
            if use:
                cluster.append(slurm(cores))
        peak = peak_children_mb()
        best1, bestn = min(one), min(many)
        print("one worker: %.1f s (%.1f ms a drawing)" % (best1, 1000 * best1 / files))
        print("%d workers: %.1f s, %.2fx one worker" % (cores, bestn, best1 / bestn))
        alone, together = floor()
        ceiling = cores * alone / together
        print("this machine's ceiling: one conversion alone %.2f s, %d at once %.2f s, so at most "
              "%.2fx one worker" % (alone, cores, together, ceiling))
        print("peak of one process (run or worker): %.0f MB" % peak)
        ok = cores < 8 or best1 / bestn >= 5
        print("%.0f %% of this machine's ceiling" % (100 * best1 / bestn / ceiling))
        if cluster:
            bestc = min(cluster)
            print("one-node Slurm (%d shards of one worker): %.1f s, %.2fx the local parallel run"
                  % (cores, bestc, bestc / bestn))
            ok = ok and bestc / bestn <= 1.3
        print("load at the end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        print("target met" if ok else "target missed")
        return 0 if ok else 1
    except RunFailed as failure:
        print("a run did not convert its set: %s" % failure)
        return 1
    finally:
        subprocess.run(["bash", os.path.join(here, "../../integration/OneNodeSlurm.sh"), "stop",
                        slurm_dir])
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
