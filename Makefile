# Front end to the CMake build. `make run` and `make test` install what is
# missing first (Debian packages, through apt-get).

BUILD_DIR := build
SANITIZE_DIR := build-sanitize
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOW_WARNINGS_AS_ERRORS=ON

.PHONY: all build run test sanitize-test bench format clean

all: build

build:
	@scripts/install-deps build
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@./$(BUILD_DIR)/glowmarquint

test:
	@scripts/install-deps build test
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory sanitize-test

# The unit and scenario tests once more, built with the address and
# undefined-behaviour sanitizers.
sanitize-test:
	cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DGLOW_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS) -L unit

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' | grep -v reference_data.cpp)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

# Speed, CPU and memory figures, printed as one table (not part of `make test`).
bench: build
	@tests/bench/run $(BUILD_DIR)
