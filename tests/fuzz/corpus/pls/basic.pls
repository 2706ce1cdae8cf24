[playlist]
NumberOfEntries=2
File1=http://127.0.0.1:8000/a
Title1=A
Length1=-1
File2=http://127.0.0.1:8000/b
Version=2
