# The two commands of the README, and the benchmarks. Each installs what is
# missing first. ARGS passes arguments to the program: make run ARGS="0.25 0.5"
ARGS ?=
# Tests run side by side, as many as the machine has cores.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test bench build

run: build
	./build/release/cgajulia $(ARGS)

build:
	scripts/install-deps.sh run
	cmake --preset release
	cmake --build --preset release

# Every test in a debug build, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target.
test:
	scripts/install-deps.sh test
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug --parallel $(JOBS)
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan --parallel $(JOBS)
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz --parallel 2

bench:
	scripts/install-deps.sh bench
	cmake --preset bench
	cmake --build --preset bench
	python3 bench/run.py build/bench
