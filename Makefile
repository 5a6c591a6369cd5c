# The two commands of the README, and the benchmarks. Each installs what is
# missing first. ARGS passes arguments to the program: make run ARGS="0.25 0.5"
ARGS ?=

.PHONY: run test build

run:
	scripts/install-deps.sh run
	cmake --preset release
	cmake --build --preset release
	./build/release/cgajulia $(ARGS)

test:
	scripts/install-deps.sh test
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug

build:
	cmake --preset release
	cmake --build --preset release
