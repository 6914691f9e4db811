Dim v As Variant = "12"
Dim w As Variant = 3.5
Print Str(v + w) + CStr(v * w) + Str(v \ 0)
