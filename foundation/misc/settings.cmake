# Parameter storage and the OpenMP thread settings.
target_sources(qv_foundation PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvParamStorage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvWinRegParamStorage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvOpenMPParams.cpp
)
if(TARGET foundation_tests)
  target_sources(foundation_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_param_storage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_openmp_params.cpp
  )
endif()
